#include "search_common.h"

#include "base/errors.h"

namespace tolvane {

void SearchFile(ScanState& state, const std::string& fileName, FindSink& sink,
                const std::function<void(std::int64_t size)>& walk) {
  WithMemoryError([&] {
    CloseOnError guard(state.SourceFile);
    state.SourceFile.OpenExisting(fileName);
    const std::int64_t size = state.SourceFile.Size();
    sink.Begin(size);
    walk(size);
    state.SourceFile.Close();
    sink.End();
  });
}

}  // namespace tolvane
