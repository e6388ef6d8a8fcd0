// Streams whose codec checks their bytes itself: xz, bzip2, zstd, lz4. A header
// of their own, then their data to their end; nothing around them.
#include "checked_stream.h"
#include "codec_unpackers.h"
#include "parsed_stream.h"

namespace tolvane {
namespace {

class SelfCheckedUnpacker final : public Unpacker {
 public:
  SelfCheckedUnpacker(const char* codec, Signature signature, BodyMaker body)
      : codec_(codec), signature_(signature), body_(body) {}

  std::vector<Signature> Signatures() const override { return {signature_}; }

  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                    DecoderMemory& memory) const override {
    const BodyMaker body = body_;
    auto stream =
        std::make_unique<ParsedStream>(offset, codec_, [body, offset, &memory](ByteSource& input) {
          return std::make_unique<BodyStream>(body(input, offset, std::nullopt, memory));
        });
    return IfItDecodes(std::move(stream), source);
  }

 private:
  const char* const codec_;
  const Signature signature_;
  const BodyMaker body_;
};

}  // namespace

std::unique_ptr<Unpacker> MakeXzUnpacker() {
  return std::make_unique<SelfCheckedUnpacker>("xz", Signature{{0xFD, '7', 'z', 'X'}}, &XzBody);
}

std::unique_ptr<Unpacker> MakeBzip2Unpacker() {
  // "BZh" and the block size, '1' to '9' (the decoder refuses the others).
  return std::make_unique<SelfCheckedUnpacker>(
      "bzip2", Signature{{'B', 'Z', 'h', '0'}, {0xFF, 0xFF, 0xFF, 0xF0}}, &Bzip2Body);
}

std::unique_ptr<Unpacker> MakeZstdUnpacker() {
  return std::make_unique<SelfCheckedUnpacker>("zstd", Signature{{0x28, 0xB5, 0x2F, 0xFD}},
                                               &ZstdBody);
}

std::unique_ptr<Unpacker> MakeLz4Unpacker() {
  return std::make_unique<SelfCheckedUnpacker>("lz4", Signature{{0x04, 0x22, 0x4D, 0x18}},
                                               &Lz4Body);
}

}  // namespace tolvane
