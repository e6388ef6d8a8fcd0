// The window a walk reads a file's or a stream's bytes through, chosen by
// what they are and whether a core is free for a helper thread.
#pragma once

#include <cstddef>
#include <memory>

#include "base/byte_source.h"
#include "byte_window.h"
#include "decoded_source.h"
#include "helper_threads.h"
#include "split_read_window.h"
#include "walk_window.h"

namespace tolvane {

class LevelWindow {
 public:
  /// A window onto origin's bytes for reads of up to block bytes. A file's
  /// (inFile) are read in two halves at once by the walk's thread and a
  /// helper, each half handed to collect by the thread that read it; a
  /// stream's decoded bytes a block ahead by a helper while the walk looks
  /// at the last. Without a free core among threads' (or where a helper
  /// thread cannot be started), the walk's thread reads alone. origin and
  /// threads outlive it.
  LevelWindow(const ByteOrigin& origin, bool inFile, std::size_t block, HelperThreads& threads,
              SplitReadWindow::PartScan collect);

  WalkWindow& Window() const { return *window_; }
  /// The most bytes a read brings.
  std::size_t Block() const { return block_; }

  /// A file's reads: 4 MiB, since every read ends with the walk's thread
  /// trying the candidates while the helper waits, and fewer reads wait
  /// less (1 MiB reads took 6 % longer).
  static constexpr std::size_t kFileBlock = 16 * ByteWindow::kBlock;

 private:
  std::unique_ptr<WalkWindow> MakeWindow(const ByteOrigin& origin, bool inFile,
                                         HelperThreads& threads,
                                         SplitReadWindow::PartScan collect);

  const std::unique_ptr<ByteSource> blocks_;  // the walk's own reader
  std::unique_ptr<ByteSource> halves_;        // a file's second one, for its helper
  const std::size_t block_;
  const std::unique_ptr<WalkWindow> window_;
};

}  // namespace tolvane
