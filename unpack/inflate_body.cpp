// Raw deflate (RFC 1951), by ISA-L's inflate: it streams as zlib's does and
// decodes deflated sounds some 1.3 times as fast (bench/inflate_bench.cpp
// measures both, and libdeflate, which does not stream).
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "stream_body.h"

namespace tolvane {
namespace {

/// ISA-L's states given back by the decoders of this thread, for its next
/// ones: making one afresh (87 KiB) for each zlib candidate of chance bytes
/// cost more than its trial decode.
class StatePool {
 public:
  struct GiveBack {
    void operator()(inflate_state* state) const noexcept;
  };
  using State = std::unique_ptr<inflate_state, GiveBack>;

  /// A state ready for isal_inflate_init().
  static State Take() {
    std::vector<std::unique_ptr<inflate_state>>& free = Free();
    if (free.empty()) return State(new inflate_state);
    State state(free.back().release());
    free.pop_back();
    return state;
  }

 private:
  /// A few are kept: as many as streams nest, each with its decoder.
  static constexpr std::size_t kKept = 4;
  static std::vector<std::unique_ptr<inflate_state>>& Free() {
    thread_local std::vector<std::unique_ptr<inflate_state>> free;
    return free;
  }
};

void StatePool::GiveBack::operator()(inflate_state* state) const noexcept {
  std::unique_ptr<inflate_state> owned(state);
  std::vector<std::unique_ptr<inflate_state>>& free = Free();
  if (free.size() < kKept) {
    try {
      free.push_back(std::move(owned));
    } catch (...) {  // a state not kept is freed
    }
  }
}

class Inflate final : public CodedBody {
 public:
  Inflate(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
          DecoderMemory& memory)
      : CodedBody(input, start, limit, memory, kNeeds) {
    if (!Granted()) return;
    state_ = StatePool::Take();
    isal_inflate_init(state_.get());
    // Raw deflate; its 32 KiB window serves every stream of a smaller one.
    state_->crc_flag = ISAL_DEFLATE;
  }

 private:
  Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
              std::size_t& room) override {
    constexpr std::size_t kMost = std::size_t{1} << 30;  // its counts are 32-bit
    state_->next_in = const_cast<std::uint8_t*>(in);
    state_->avail_in = static_cast<std::uint32_t>(std::min(available, kMost));
    const std::size_t inGiven = state_->avail_in;
    state_->next_out = out;
    state_->avail_out = static_cast<std::uint32_t>(std::min(room, kMost));
    const std::size_t roomGiven = state_->avail_out;
    const int result = isal_inflate(state_.get());
    in += inGiven - state_->avail_in;
    available -= inGiven - state_->avail_in;
    out += roomGiven - state_->avail_out;
    room -= roomGiven - state_->avail_out;
    if (result < 0) return Step::Damaged;
    return state_->block_state == ISAL_BLOCK_FINISH ? Step::Ended : Step::Going;
  }

  /// The whole bytes the decoder took in ahead of its bits: after the end,
  /// those belong to what follows the stream (a trailer).
  std::size_t HeldBack() const override {
    return state_ ? static_cast<std::size_t>(state_->read_in_length / 8) : 0;
  }

  /// ISA-L's state holds its window and tables.
  static constexpr std::int64_t kNeeds = sizeof(inflate_state);
  StatePool::State state_;
};

}  // namespace

std::unique_ptr<StreamBody> InflateBody(ByteSource& input, std::int64_t start,
                                        std::optional<std::int64_t> limit, DecoderMemory& memory) {
  return std::make_unique<Inflate>(input, start, limit, memory);
}

}  // namespace tolvane
