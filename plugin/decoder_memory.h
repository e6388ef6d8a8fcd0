// The memory that the decoders of one search share.
#pragma once

#include <atomic>
#include <cstdint>

namespace tolvane {

/// The memory the decoders of one search may hold at once. Each decoder
/// takes its share when it is made and gives it back when it goes; one
/// that finds too little left ends at once as StreamEnd::MemoryCapped, so
/// that streams inside streams inside streams stay within the bound.
class DecoderMemory {
 public:
  explicit DecoderMemory(std::int64_t bytes) : left_(bytes) {}
  DecoderMemory(const DecoderMemory&) = delete;
  DecoderMemory& operator=(const DecoderMemory&) = delete;

  /// A share of bytes, held until it is destroyed; empty (false) when
  /// fewer are left.
  class Share {
   public:
    Share(DecoderMemory& memory, std::int64_t bytes) noexcept
        : memory_(memory), bytes_(memory.Take(bytes)) {}
    ~Share() { memory_.left_ += bytes_; }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    explicit operator bool() const noexcept { return bytes_ > 0; }

   private:
    DecoderMemory& memory_;
    const std::int64_t bytes_;
  };

 private:
  /// bytes, taken from what is left when that many are; else 0.
  std::int64_t Take(std::int64_t bytes) noexcept {
    std::int64_t left = left_.load();
    while (bytes <= left) {
      if (left_.compare_exchange_weak(left, left - bytes)) return bytes;
    }
    return 0;
  }

  /// Taken by a walk and by the thread that reads ahead for it at once.
  std::atomic<std::int64_t> left_;
};

}  // namespace tolvane
