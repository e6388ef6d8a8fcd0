// The window through which the sound search walks a file or a decoded
// stream: the bytes of its last read, after a few kept from the read before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane {

class WalkWindow {
 public:
  virtual ~WalkWindow() = default;

  /// As ByteWindow's: the position of Bytes()[0], one past the last byte,
  /// the kept bytes then those of the last read, how many, and an empty
  /// window put at pos.
  virtual std::int64_t Start() const noexcept = 0;
  virtual std::int64_t End() const noexcept = 0;
  virtual const std::uint8_t* Bytes() const noexcept = 0;
  virtual std::size_t Size() const noexcept = 0;
  virtual void MoveTo(std::int64_t pos) noexcept = 0;

  /// As ByteWindow::Read from the window's source: up to count more bytes
  /// at End(), keeping the last keep of the window in front of them; fewer
  /// only where the source ends. A failed read raises IoError.
  virtual std::size_t Read(std::size_t count, std::size_t keep) = 0;

  /// Copies what the window has read beyond End() of the bytes [pos, pos +
  /// count), from pos on (pos >= End()), into out; returns how many it
  /// copied: the caller reads the rest itself.
  virtual std::size_t Peek(std::int64_t pos, void* out, std::size_t count) = 0;
};

}  // namespace tolvane
