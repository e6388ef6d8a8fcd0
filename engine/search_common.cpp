/*
 * Wraps the opening, measuring and closing of the searched file around a caller's walk, and
 * records its name, identity and sizes in the shared state. RequireSteadySize later compares those
 * sizes, and ReopenSearched checks that identity.
 */
#include "search_common.h"

#include <string>

#include "base/errors.h"
#include "search.h"

namespace tolvane {

void SearchFile(ScanState& state, const std::string& fileName, FindSink& sink,
                const std::function<void(std::int64_t size)>& walk) {
  WithMemoryError([&] {
    CheckedFile& source = state.SourceFile;
    CloseOnError guard(source);
    // Cleared before the open, so that after a failed one ReopenSearched takes its plain branch
    // instead of holding this name to the previous file's identity.
    state.Searched.reset();
    state.SearchedName = fileName;
    state.SizeAtStart = state.SizeAtEnd = 0;
    if (state.OpenSource) {
      source = state.OpenSource();
    } else {
      source.OpenExisting(fileName);
    }
    const struct stat opened = source.Status();
    state.Searched = FileIdentity::Of(opened);
    // Equal until the walk returns, so a walk that throws leaves nothing for RequireSteadySize to
    // report.
    state.SizeAtStart = state.SizeAtEnd = state.Searched->size;
    const std::int64_t size = source.SizeOf(opened);
    sink.Begin(size);
    walk(size);
    state.Searched = source.Identity();
    state.SizeAtEnd = state.Searched->size;
    source.Close();
    sink.End();
  });
}

void RequireSteadySize(const ScanState& state) {
  // Sizes 1000 then 800 raise "shrank from 1000 to 800 bytes".
  if (state.SizeAtEnd == state.SizeAtStart) return;
  throw ChangedError(ChangedError::Since::SearchStart,
                     std::string(state.SizeAtEnd < state.SizeAtStart ? "shrank" : "grew") +
                         " from " + std::to_string(state.SizeAtStart) + " to " +
                         std::to_string(state.SizeAtEnd) + " bytes");
}

void ReopenSearched(ScanState& state, const std::string& fileName) {
  if (state.Searched && fileName == state.SearchedName) {
    state.SourceFile.OpenUnchanged(fileName, *state.Searched);
  } else {
    state.SourceFile.OpenExisting(fileName);
  }
}

}  // namespace tolvane
