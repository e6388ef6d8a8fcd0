// The read buffer of both searches: each block of the file lands at an
// aligned address, where the kernel copies fastest, and the few bytes a
// search keeps from the previous block sit just in front of it, so that a
// pattern across a block edge is seen whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#ifndef TOLVANE_BLOCK_BYTES
#define TOLVANE_BLOCK_BYTES (256 * 1024)
#endif

namespace tolvane {

class BlockBuffer {
 public:
  /// Small enough to stay in the processor's cache between read and scan.
  /// (The fuzz build makes it small, so that short inputs cross its edges.)
  static constexpr std::size_t kBlock = TOLVANE_BLOCK_BYTES;
  /// Room in front of Block() for bytes kept from the previous block; also
  /// Block()'s alignment.
  static constexpr std::size_t kFront = 64;

  BlockBuffer()
      : bytes_(static_cast<std::uint8_t*>(
            ::operator new (kFront + kBlock, std::align_val_t{kFront}))) {}

  /// The start of the room in front: Block() - kFront.
  std::uint8_t* Front() const noexcept { return bytes_.get(); }
  /// Where each block is read to.
  std::uint8_t* Block() const noexcept { return bytes_.get() + kFront; }

 private:
  struct Release {
    void operator()(std::uint8_t* bytes) const noexcept {
      ::operator delete (bytes, std::align_val_t{kFront});
    }
  };
  std::unique_ptr<std::uint8_t, Release> bytes_;
};

}  // namespace tolvane
