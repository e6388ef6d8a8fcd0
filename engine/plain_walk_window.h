// A walk's window read by the walk's own thread alone: what a walk reads
// through when no core is free for a helper.
#pragma once

#include "base/byte_source.h"
#include "byte_window.h"
#include "walk_window.h"

namespace tolvane {

class PlainWalkWindow final : public WalkWindow {
 public:
  /// source outlives the window.
  PlainWalkWindow(ByteSource& source, std::size_t capacity) : source_(source), window_(capacity) {}

  std::int64_t Start() const noexcept override { return window_.Start(); }
  std::int64_t End() const noexcept override { return window_.End(); }
  const std::uint8_t* Bytes() const noexcept override { return window_.Bytes(); }
  std::size_t Size() const noexcept override { return window_.Size(); }
  void MoveTo(std::int64_t pos) noexcept override { window_.MoveTo(pos); }
  std::size_t Read(std::size_t count, std::size_t keep) override {
    return window_.Read(source_, count, keep);
  }
  /// Nothing is read beyond End().
  std::size_t Peek(std::int64_t, void*, std::size_t) override { return 0; }

 private:
  ByteSource& source_;
  ByteWindow window_;
};

}  // namespace tolvane
