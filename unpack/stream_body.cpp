/*
 * Feeds a body's input to its reader. CodedBody::Read refills a buffer and passes it through the
 * codec's Decode until the caller's room is full or done_ is set; StoredBody::Read copies straight
 * from the input. Both move next_ on and record a failure in ending_.
 */
#include "stream_body.h"

#include <algorithm>

namespace tolvane {

std::size_t CodedBody::Read(std::uint8_t* out, std::size_t count) {
  std::uint8_t* to = out;
  std::size_t room = count;
  while (!done_ && room > 0) {
    bool inputEnded = false;
    if (available_ == 0) {
      std::size_t want = nextRead_;
      nextRead_ = std::min(2 * nextRead_, kInput);
      if (limit_) {
        // With 100 bytes left before the limit, a want of 256 becomes 100, then 0, which counts as
        // ended input.
        want = static_cast<std::size_t>(
            std::clamp<std::int64_t>(*limit_ - next_, 0, static_cast<std::int64_t>(want)));
      }
      available_ = input_.ReadAt(next_, in_.get(), want);
      next_ += static_cast<std::int64_t>(available_);
      held_ = in_.get();
      // Decode still runs without input, as the decoder may hold output to give.
      inputEnded = available_ == 0;
    }
    const std::size_t roomBefore = room;
    switch (Decode(held_, available_, to, room)) {
      case Step::Going:
        // Without input and without output the stream cannot go on.
        if (inputEnded && room == roomBefore) {
          ending_ = StreamEnd::Truncated;
          done_ = true;
        }
        break;
      case Step::Ended:
        done_ = true;
        break;
      case Step::Damaged:
        ending_ = StreamEnd::Damaged;
        done_ = true;
        break;
      case Step::CheckMismatch:
        ending_ = StreamEnd::CheckMismatch;
        done_ = true;
        break;
      case Step::MemoryCapped:
        ending_ = StreamEnd::MemoryCapped;
        done_ = true;
        break;
    }
  }
  // Bytes decoded before a failure are still returned; the next call gives 0.
  return count - room;
}

std::size_t StoredBody::Read(std::uint8_t* out, std::size_t count) {
  const auto want = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(count), end_ - next_));
  const std::size_t got = input_.ReadAt(next_, out, want);
  next_ += static_cast<std::int64_t>(got);
  // At end_ want is 0, so this leaves ending_ alone.
  if (got < want) ending_ = StreamEnd::Truncated;
  return got;
}

}  // namespace tolvane
