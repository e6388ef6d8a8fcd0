#include "level_window.h"

#include <system_error>

#include "plain_walk_window.h"
#include "read_ahead_window.h"

namespace tolvane {

LevelWindow::LevelWindow(const WalkLevel& level, HelperThreads& threads,
                         SplitReadWindow::PartScan collect)
    : blocks_(level.origin.NewWalkReader()),
      // Every level of nesting holds a window of its own: a stream's are
      // smaller than a file's.
      block_(level.InFile() ? kFileBlock : ByteWindow::kBlock),
      window_(MakeWindow(level, threads, std::move(collect))) {}

std::unique_ptr<WalkWindow> LevelWindow::MakeWindow(const WalkLevel& level,
                                                    HelperThreads& threads,
                                                    SplitReadWindow::PartScan collect) {
  HelperThreads::Core core = threads.TryForHelper();
  if (core) {
    try {
      if (!level.InFile()) {
        return std::make_unique<ReadAheadWindow>(*blocks_, block_, threads, std::move(core));
      }
      halves_ = level.origin.NewReader();
      return std::make_unique<SplitReadWindow>(*blocks_, *halves_, block_, std::move(collect),
                                               threads, std::move(core));
    } catch (const std::system_error&) {
      // No thread could be started: the walk reads alone, as without a core.
    }
  }
  return std::make_unique<PlainWalkWindow>(*blocks_, block_);
}

}  // namespace tolvane
