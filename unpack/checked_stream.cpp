/*
 * Passes a body's decoded bytes through while summing and counting them; the first read that
 * yields nothing has Finish hold both against the trailer. Until then Ending() says Complete, so
 * its answer counts only after Read has returned 0.
 */
#include "checked_stream.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <array>

#include "base/byte_order.h"

namespace tolvane {

CheckedStream::CheckedStream(ByteSource& input, std::unique_ptr<StreamBody> body, CheckSum sum,
                             TrailerReader trailer)
    : input_(input),
      body_(std::move(body)),
      sumKind_(sum),
      trailer_(std::move(trailer)),
      // The empty stream's sums, as gzip and zlib start them.
      sum_(sum == CheckSum::Crc32 ? 0 : 1) {}

std::size_t CheckedStream::Read(std::uint8_t* out, std::size_t count) {
  // A set end_ also marks the trailer as dealt with, so later reads don't repeat it.
  if (end_) return 0;
  const std::size_t got = body_->Read(out, count);
  if (got == 0) {
    Finish();
    return 0;
  }
  sum_ = sumKind_ == CheckSum::Crc32 ? crc32_gzip_refl(sum_, out, got) : isal_adler32(sum_, out, got);
  size_ += got;
  return got;
}

void CheckedStream::Finish() {
  end_ = body_->InputEnd();
  ending_ = body_->Ending();
  // A damaged or cut body keeps its own verdict, its trailer unread.
  if (ending_ != StreamEnd::Complete) return;
  const Trailer trailer = trailer_(input_, *end_);
  end_ = trailer.end;
  // Lengths are compared mod 2^32: 4294967301 decoded bytes match a stored 5.
  if (!trailer.whole) {
    ending_ = StreamEnd::Truncated;
  } else if (trailer.sum != sum_ ||
             (trailer.size && *trailer.size != static_cast<std::uint32_t>(size_))) {
    ending_ = StreamEnd::CheckMismatch;
  }
}

TrailerReader FixedTrailer(char byteOrder, bool sized) {
  return [byteOrder, sized](ByteSource& input, std::int64_t bodyEnd) {
    std::array<std::uint8_t, 8> bytes{};
    const std::size_t length = sized ? 8 : 4;
    const std::size_t got = input.ReadAt(bodyEnd, bytes.data(), length);
    const auto word = [&](std::size_t at) {
      return byteOrder == 'L' ? Le32(bytes.data() + at) : Be32(bytes.data() + at);
    };
    // With 3 of 4 bytes there, whole is false and end is bodyEnd + 3; Finish then leaves the
    // zero-padded sum uncompared.
    Trailer trailer{got == length, word(0), std::nullopt, bodyEnd + static_cast<std::int64_t>(got)};
    if (sized) trailer.size = word(4);
    return trailer;
  };
}

}  // namespace tolvane
