/*
 * Picks the window for a walk: split reads for a file, read-ahead for a stream, and a plain one
 * when no core is free or no helper thread starts.
 */
#include "level_window.h"

#include <system_error>

#include "plain_walk_window.h"
#include "read_ahead_window.h"

namespace tolvane {

// window_ is declared last because MakeWindow uses blocks_ and block_ and sets halves_, which must
// be initialized by then.
LevelWindow::LevelWindow(const ByteOrigin& origin, bool inFile, std::size_t block,
                         HelperThreads& threads, SplitReadWindow::PartScan collect)
    : blocks_(origin.NewReader()),
      block_(block),
      window_(MakeWindow(origin, inFile, threads, std::move(collect))) {}

std::unique_ptr<WalkWindow> LevelWindow::MakeWindow(const ByteOrigin& origin, bool inFile,
                                                    HelperThreads& threads,
                                                    SplitReadWindow::PartScan collect) {
  HelperThreads::Core core = threads.TryForHelper();
  if (core) {
    try {
      if (!inFile) {
        return std::make_unique<ReadAheadWindow>(*blocks_, block_, threads, std::move(core));
      }
      // Both threads read at once, so the helper needs a reader of its own.
      halves_ = origin.NewReader();
      return std::make_unique<SplitReadWindow>(*blocks_, *halves_, block_, std::move(collect),
                                               threads, std::move(core));
    } catch (const std::system_error&) {
      // No thread could be started: the walk reads alone, as without a core.
    }
  }
  return std::make_unique<PlainWalkWindow>(*blocks_, block_);
}

}  // namespace tolvane
