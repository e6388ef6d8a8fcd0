// How a running search reports to whoever started it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane {

class SearchObserver {
 public:
  virtual ~SearchObserver() = default;

  /// Called once per find, after it has been counted; count is the running
  /// number of finds and may pass MaxWaves.
  virtual void Found(std::uint64_t count) = 0;
  /// Lets the user interface run (and set StopRequested). The original search
  /// calls it after each find, the alternate search after every byte.
  virtual void Pump() = 0;

  /// How many of the next Pump() calls are certain to do nothing at all. A
  /// search may then pass over that many bytes without calling Pump() and
  /// report them through SkipPumps(), which no observer can tell from calling
  /// it each time. The default, 0, gets a real call for every byte.
  virtual std::size_t IdlePumps() const { return 0; }
  /// Accounts for count pumps passed over; count <= IdlePumps().
  virtual void SkipPumps(std::size_t count) { (void)count; }

  /// How far a sound search is, told after each block it reads and while
  /// it decodes a stream: done of the file's size bytes searched (inside a
  /// stream, up to where the stream starts), and how many streams of
  /// compressed data it has decoded. A user interface may run here. The
  /// default does nothing.
  virtual void Progress(std::int64_t done, std::int64_t size, std::uint64_t streams) {
    (void)done;
    (void)size;
    (void)streams;
  }
};

}  // namespace tolvane
