/*
 * Maps each way a stream's decoding can end to a fixed short text. The switch has no default, so a
 * compiler that warns about unhandled enumerators can point out a new StreamEnd value that lacks a
 * case.
 */
#include "stream_end.h"

namespace tolvane {

const char* StreamEndName(StreamEnd end) {
  switch (end) {
    case StreamEnd::Complete:
      return "ok";
    case StreamEnd::Truncated:
      return "truncated";
    case StreamEnd::Damaged:
      return "damaged";
    case StreamEnd::CheckMismatch:
      return "bad check value";
    case StreamEnd::Capped:
      return "expansion capped";
    case StreamEnd::TotalCapped:
      return "total capped";
    case StreamEnd::TotalSpent:
      return "total spent";
    case StreamEnd::MemoryCapped:
      return "memory capped";
    case StreamEnd::Encrypted:
      return "encrypted";
    case StreamEnd::Unsupported:
      return "unsupported method";
    case StreamEnd::BadZip64:
      return "bad ZIP64 field";
    case StreamEnd::Stopped:
      return "stopped";
    case StreamEnd::SpillFailed:
      return "temporary file failed";
    case StreamEnd::TooDeep:
      return "too deep";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; the caller
  // still gets a valid string.
  return "";
}

}  // namespace tolvane
