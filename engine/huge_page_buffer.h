// A buffer the kernel is asked to back by huge pages: the copy of a file's
// bytes into it and the scan of them then cost far fewer TLB misses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tolvane {

class HugePageBuffer {
 public:
  /// At least size bytes, in whole huge pages (2 MiB) aligned to them;
  /// where the kernel gives no huge pages, plain ones serve the same.
  explicit HugePageBuffer(std::size_t size);

  std::uint8_t* Data() const noexcept { return bytes_.get(); }

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  struct Release {
    void operator()(std::uint8_t* bytes) const noexcept;
  };
  std::unique_ptr<std::uint8_t, Release> bytes_;
};

}  // namespace tolvane
