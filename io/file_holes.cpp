/*
 * Answers from the remembered end of data, asking the file only past it.
 */
#include "file_holes.h"

namespace tolvane {

std::int64_t FileHoles::SkipHole(std::int64_t pos, std::int64_t atLeast) {
  if (pos < dataEnd_) return pos;
  const std::int64_t data = file_.SkipHole(pos, atLeast);
  dataEnd_ = file_.HoleFrom(data);
  return data;
}

}  // namespace tolvane
