#include "search_common.h"

#include <limits>

#include "errors.h"

namespace tolvane {

std::int64_t BeginSearch(ScanState& state, const std::string& fileName) {
  state.SourceFile.OpenExisting(fileName);
  const std::int64_t size = state.SourceFile.Size();
  // Offsets are signed 32-bit: a bigger file cannot be searched without
  // wrapping, so it is refused before the table changes.
  if (size > std::numeric_limits<std::int32_t>::max()) throw OverflowError();
  state.Waves.StartSearch();
  return size;
}

bool StillInFile(const CheckedFile& file, std::int64_t findEnd) { return findEnd <= file.Size(); }

std::int32_t TableOffset(std::int64_t offset) {
  if (offset > std::numeric_limits<std::int32_t>::max()) throw OverflowError();
  return static_cast<std::int32_t>(offset);
}

void EndSearch(ScanState& state) {
  state.SourceFile.Close();
  state.Waves.CapCount();
}

}  // namespace tolvane
