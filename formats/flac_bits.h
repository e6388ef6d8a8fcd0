// The bits of FLAC frames, read most significant first from a chunked
// reader, with the frame check of every byte taken.
#pragma once

#include <cstdint>

#include "forward_reader.h"
#include "stream_crc.h"

namespace tolvane {

class FlacBits {
 public:
  FlacBits(ForwardReader& reader, std::int64_t pos) : reader_(reader), pos_(pos) {}

  /// Whether the source held every bit asked for so far; reads past its
  /// end give zeros.
  bool Complete() const { return complete_; }
  /// The position of the next whole byte once the bits read end on a byte.
  std::int64_t Position() const { return pos_; }
  /// The frame check over every byte read since the start, stored check
  /// included: 0 when they agree.
  std::uint16_t Crc() const { return crc_; }

  /// The next count bits (count <= 32) as a number.
  std::uint32_t Read(int count) {
    while (held_ < count) Load();
    held_ -= count;
    return static_cast<std::uint32_t>((cache_ >> held_) & ((std::uint64_t{1} << count) - 1));
  }

  void Skip(std::uint64_t count) {
    for (; count > 32; count -= 32) {
      if (!complete_) return;
      Read(32);
    }
    Read(static_cast<int>(count));
  }

  /// The number of 0 bits before the next 1 bit, that bit read too.
  std::uint64_t Unary() {
    std::uint64_t zeros = 0;
    for (;;) {
      if (held_ == 0) {
        Load();
        if (!complete_) return zeros;
      }
      const std::uint64_t rest = cache_ & ((std::uint64_t{1} << held_) - 1);
      if (rest == 0) {
        zeros += static_cast<std::uint64_t>(held_);
        held_ = 0;
        continue;
      }
      const int top = 63 - __builtin_clzll(rest);
      zeros += static_cast<std::uint64_t>(held_ - 1 - top);
      held_ = top;
      return zeros;
    }
  }

  /// Drops the bits up to the next byte boundary (padding).
  std::uint32_t AlignToByte() { return Read(held_ % 8); }

 private:
  static constexpr std::size_t kChunk = 16 * 1024;

  void Load() {
    if (next_ == chunk_.size() && complete_) {
      chunk_ = reader_.At(pos_, kChunk);
      next_ = 0;
    }
    std::uint8_t byte = 0;
    if (next_ < chunk_.size()) {
      byte = chunk_[next_++];
      ++pos_;
    } else {
      complete_ = false;
    }
    crc_ = Crc16Add(crc_, byte);
    cache_ = (cache_ << 8) | byte;
    held_ += 8;
  }

  ForwardReader& reader_;
  std::span<const std::uint8_t> chunk_;
  std::size_t next_ = 0;
  std::int64_t pos_;
  std::uint64_t cache_ = 0;
  int held_ = 0;  // the low held_ bits of cache_ are not read yet
  std::uint16_t crc_ = 0;
  bool complete_ = true;
};

}  // namespace tolvane
