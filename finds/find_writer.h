// Writing a find in a form other than its own bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "base/byte_source.h"
#include "find_place.h"
#include "io/checked_file.h"

namespace tolvane {

/// Writes finds in a form of its own rather than as their bytes (decoded
/// into a plain wave, for one). What it writes is committed as a copy is.
class FindWriter {
 public:
  virtual ~FindWriter() = default;
  /// The extension of the files it writes, dot included.
  virtual std::string_view Extension() const = 0;
  /// Writes the find at place into dest; returns the bytes written. Raises
  /// Error (also for a find it cannot write) or Interrupted once stop is set.
  /// A find inside streams is read from inside, the decoded bytes it lies
  /// in (positioned as place.offset is); one in the file, from the file the
  /// writer was made for.
  virtual std::int64_t Write(const FindPlace& place, ByteSource* inside, CheckedFile& dest,
                             const std::atomic<bool>* stop) = 0;
};

}  // namespace tolvane
