#include "spill_file.h"

#include <algorithm>
#include <cstdlib>

namespace tolvane {

void SpillFile::Append(const std::uint8_t* bytes, std::size_t count) {
  if (!file_.IsOpen()) file_.CreateUnnamedIn(Directory());
  // A write that fails may leave part of them behind End(), where no read
  // goes: what came before stays readable.
  file_.WriteExact(bytes, count);
  end_ += static_cast<std::int64_t>(count);
}

std::size_t SpillFile::ReadAt(std::int64_t pos, std::uint8_t* out, std::size_t count) const {
  const auto want =
      static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), end_ - pos));
  return file_.ReadSomeAt(out, want, pos - start_);
}

std::string SpillFile::Directory() {
  const char* const directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

}  // namespace tolvane
