/*
 * Fills one aligned buffer by positioned reads, with the tail of the earlier bytes directly in
 * front of each new read. Both Read() overloads first let Keep() move that tail and name the
 * position to read at, then add what arrived to size_. KeepFrom() instead joins the tail of
 * another window to this one.
 */
#include "byte_window.h"

#include <cstring>
#include <new>

namespace tolvane {

ByteWindow::ByteWindow(std::size_t capacity)
    : bytes_(static_cast<std::uint8_t*>(
          ::operator new (kMargin + capacity, std::align_val_t{kMargin}))) {}

void ByteWindow::Release::operator()(std::uint8_t* bytes) const noexcept {
  ::operator delete (bytes, std::align_val_t{kMargin});
}

void ByteWindow::MoveTo(std::int64_t pos) noexcept {
  start_ = pos;
  size_ = 0;
  margin_ = 0;
}

std::int64_t ByteWindow::Keep(std::size_t keep) noexcept {
  const std::int64_t pos = End();
  // The ranges can overlap after a short read, hence memmove: with a margin of 64 and 36 new
  // bytes, keeping 64 copies from Block() - 28 to Block() - 64.
  std::memmove(Block() - keep, Bytes() + size_ - keep, keep);
  start_ = pos - static_cast<std::int64_t>(keep);
  size_ = margin_ = keep;
  return pos;
}

std::size_t ByteWindow::Read(const CheckedFile& file, std::size_t count, std::size_t keep) {
  const std::int64_t pos = Keep(keep);
  const std::size_t got = file.ReadSomeAt(Block(), count, pos);
  size_ += got;
  return got;
}

std::size_t ByteWindow::Read(ByteSource& source, std::size_t count, std::size_t keep) {
  const std::int64_t pos = Keep(keep);
  const std::size_t got = source.ReadAt(pos, Block(), count);
  size_ += got;
  return got;
}

void ByteWindow::KeepFrom(const ByteWindow& before, std::size_t keep) noexcept {
  std::memcpy(Block() - keep, before.Bytes() + before.size_ - keep, keep);
  start_ -= static_cast<std::int64_t>(keep);
  size_ += keep;
  margin_ = keep;
}

}  // namespace tolvane
