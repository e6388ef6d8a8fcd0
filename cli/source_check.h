// The CLI searches files, not streams.
#pragma once

#include <stdexcept>
#include <string>

namespace tolvane::cli {

/// A searched file the CLI refuses before searching: exit status 1.
class NotAFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Raises NotAFileError when path names something other than a regular
/// file or a block device (a pipe such as <(zcat x.gz) or /dev/stdin, a
/// FIFO, a socket, a terminal, a /proc file): such a source has no size to
/// walk, and searching it would report "0 finds" as if it were empty.
/// A name that does not exist passes; the search reports it.
void RequireSearchableSource(const std::string& path);

}  // namespace tolvane::cli
