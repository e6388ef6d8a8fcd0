#include "file_range.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"

namespace tolvane {
namespace {

FileRange& Self(void* self) { return *static_cast<FileRange*>(self); }

}  // namespace

FileRange::FileRange(std::shared_ptr<ByteSource> file, std::int64_t offset, std::int64_t length)
    : file_(std::move(file)), start_(offset) {
  length_ = std::clamp<std::int64_t>(file_->Size() - offset, 0, std::max<std::int64_t>(length, 0));
}

SF_VIRTUAL_IO& FileRange::Callbacks() {
  static SF_VIRTUAL_IO callbacks{&Length, &Seek, &Read, nullptr, &Tell};
  return callbacks;
}

sf_count_t FileRange::Length(void* self) { return Self(self).length_; }

sf_count_t FileRange::Seek(sf_count_t offset, int whence, void* self) {
  FileRange& range = Self(self);
  const std::int64_t base = whence == SEEK_CUR   ? range.pos_
                            : whence == SEEK_END ? range.length_
                                                 : 0;
  // libsndfile only seeks within what it has been told the length is; a
  // seek outside it stays at the nearest end rather than overflow.
  range.pos_ = std::clamp<std::int64_t>(
      base + std::clamp<std::int64_t>(offset, -range.length_, range.length_), 0, range.length_);
  return range.pos_;
}

sf_count_t FileRange::Read(void* out, sf_count_t count, void* self) {
  FileRange& range = Self(self);
  const std::int64_t wanted = std::clamp<std::int64_t>(count, 0, range.length_ - range.pos_);
  if (wanted == 0) return 0;
  try {
    const std::size_t got =
        range.file_->ReadAt(range.start_ + range.pos_, out, static_cast<std::size_t>(wanted));
    range.pos_ += static_cast<std::int64_t>(got);
    return static_cast<sf_count_t>(got);
  } catch (const Error&) {
    return 0;  // a read error ends the sound where it happened
  }
}

sf_count_t FileRange::Tell(void* self) { return Self(self).pos_; }

}  // namespace tolvane
