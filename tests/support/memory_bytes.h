// A byte source over bytes in memory, for tests of what reads through one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_source.h"

namespace tolvane::testing {

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0 || pos >= Size()) return 0;
    const std::size_t got = std::min(count, bytes_.size() - static_cast<std::size_t>(pos));
    std::memcpy(out, bytes_.data() + pos, got);
    return got;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tolvane::testing
