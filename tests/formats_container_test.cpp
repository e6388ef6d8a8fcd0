// The chunked and header formats' recognizers over hand-built sounds: where
// each one ends, what it refuses, and that hostile sizes and walks end.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalog/recognizers.h"
#include "support/recognizer_check.h"
#include "support/temp_dir.h"

namespace tolvane::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

enum class Order { Le, Be };

// Writes the low width bytes of the value and drops the rest. Num(0x010A, 2, Order::Le) gives 0A
// 01, and Order::Be gives 01 0A. The width must be at most 8, since a shift of 64 or more bits is
// undefined.
ByteVector Num(std::uint64_t value, int width, Order order) {
  ByteVector bytes(width);
  for (int i = 0; i < width; ++i) {
    bytes[order == Order::Le ? i : width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return bytes;
}
// The 32-bit forms take a 64-bit value but keep only its low half, so sizes beyond 32 bits need
// L64 or B64.
ByteVector L32(std::uint64_t value) { return Num(value, 4, Order::Le); }
ByteVector L64(std::uint64_t value) { return Num(value, 8, Order::Le); }
ByteVector B32(std::uint64_t value) { return Num(value, 4, Order::Be); }
ByteVector B64(std::uint64_t value) { return Num(value, 8, Order::Be); }
ByteVector Zeros(std::size_t count) { return ByteVector(count); }

// --- The formats, built from their fields -------------------------------

/// "WAVE", a 16-byte "fmt " chunk and a data chunk of dataSize bytes: 36 + dataSize.
ByteVector WaveBody(std::uint32_t dataSize, Order order = Order::Le) {
  // No pad byte is added after an odd dataSize. A case that wants one appends it, so the same body
  // serves with and without the pad.
  return Cat({Bytes("WAVEfmt "), Num(16, 4, order), Zeros(16), Bytes("data"),
              Num(dataSize, 4, order), Zeros(dataSize)});
}

// The length is written as given and not derived from the body, so a case can claim too much or
// too little. For WaveBody(4), which is 40 bytes, 40 is the true length and the whole is 48.
ByteVector Riff(std::uint64_t length, const ByteVector& body) {
  return Cat({Bytes("RIFF"), L32(length), body});
}

/// FORM of the type with a COMM chunk of commSize bytes: length 12 + commSize.
ByteVector Form(const std::string& type, std::uint32_t length, std::uint32_t commSize) {
  // As with Riff, length is only a claim. Form("AIFF", 30, 18) is consistent: 4 for the type, 8
  // for the chunk header and 18 for its body make 30, and the 8 bytes before them bring the total
  // to 38.
  return Cat(
      {Bytes("FORM"), B32(length), Bytes(type), Bytes("COMM"), B32(commSize), Zeros(commSize)});
}

/// RF64 (or BW64) with a ds64 chunk, then a data chunk of 8 bytes: 64 bytes.
ByteVector Rf64(std::uint64_t riffSize, const std::string& tag = "RF64",
                std::uint32_t riff32 = 0xFFFFFFFF, const std::string& ds64 = "ds64",
                std::uint32_t ds64Size = 28) {
  // Tag to ds64 body take 48 bytes and the data chunk 16. A riffSize of 56 thus covers all 64
  // bytes, 40 ends right behind ds64, and 39 ends inside it. Changing ds64Size alters only the
  // written field; the chunk's body stays 28 bytes.
  return Cat({Bytes(tag), L32(riff32), Bytes("WAVE"), Bytes(ds64), L32(ds64Size), L64(riffSize),
              L64(8), L64(4), L32(0), Bytes("data"), L32(0xFFFFFFFF), Zeros(8)});
}

const ByteVector kRiffGuid{'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                           0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const ByteVector kWaveGuid{'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                           0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

/// Wave64 with a 40-byte fmt chunk: 80 bytes.
ByteVector W64(std::uint64_t size, ByteVector riffGuid = kRiffGuid,
               ByteVector waveGuid = kWaveGuid) {
  // The fmt GUID shares the wave GUID's last twelve bytes and differs only in its four letters.
  // The riff GUID has another tail, so it could not serve here.
  ByteVector fmtGuid = kWaveGuid;
  std::copy_n("fmt ", 4, fmtGuid.begin());
  // Wave64 sizes count their own headers. The file header takes 16 + 8 + 16 = 40 bytes, and the
  // fmt chunk's 40 are 16 for its GUID, 8 for its size and 16 of body, 80 in all.
  return Cat({riffGuid, L64(size), waveGuid, fmtGuid, L64(40), Zeros(16)});
}

/// A .snd header with the data offset as given (annotation to fill it), then 16 data bytes.
ByteVector Au(std::uint32_t dataOffset, std::uint32_t dataSize, std::uint32_t encoding = 3,
              std::uint32_t rate = 8000, std::uint32_t channels = 1) {
  // The range check keeps the unsigned subtraction from wrapping for an offset below 24, and keeps
  // the source short for a large one. Au(32, 16) gets 8 bytes and ends at 48; Au(100, ...) also
  // gets 8, so its data offset lies past the end of the source.
  const std::size_t annotation = dataOffset >= 24 && dataOffset <= 64 ? dataOffset - 24 : 8;
  return Cat({Bytes(".snd"), B32(dataOffset), B32(dataSize), B32(encoding), B32(rate),
              B32(channels), Zeros(annotation), Zeros(16)});
}

constexpr std::uint16_t kVocVersion = 0x010A;
// The complement is taken as an int, so the cast back to 16 bits is needed to drop the high bits.
// For 0x010A it is 0xFEF5 + 0x1234 = 0x11129, kept as 0x1129.
std::uint16_t VocChecksum(std::uint16_t version) {
  return static_cast<std::uint16_t>(~version + 0x1234);
}

// The defaults make a valid header of 20 + 3 * 2 = 26 bytes, which is the 0x1A in its size field.
// A refused case spoils one argument. The arguments are not in file order: the header size is
// written before the version and checksum.
ByteVector VocHeader(std::uint16_t version = kVocVersion,
                     std::uint16_t checksum = VocChecksum(kVocVersion),
                     std::uint16_t headerSize = 0x1A,
                     const std::string& magic = std::string("Creative Voice File\x1A", 20)) {
  return Cat({Bytes(magic), Num(headerSize, 2, Order::Le), Num(version, 2, Order::Le),
              Num(checksum, 2, Order::Le)});
}

/// A block with a body of size zero bytes.
ByteVector VocBlock(std::uint8_t type, std::uint32_t size) {
  // A type byte and a three-byte length precede the body, so a block takes 4 + size bytes. The
  // header and VocBlock(1, 10) make 26 + 14 = 40, where several cases without a usable next block
  // end.
  return Cat({{type}, Num(size, 3, Order::Le), Zeros(size)});
}

// The terminator is a lone type byte of zero, with no length behind it. A voc with only this after
// its header is 27 bytes.
const ByteVector kVocEnd{0};

// The fields that the Core Audio checks read, with defaults that pass them. A refused case names
// the one field it changes, so the refusal can have no other cause.
struct CafStart {
  std::uint16_t version = 1;
  std::uint16_t flags = 0;
  std::string firstChunk = "desc";
  std::uint64_t descSize = 32;
  double rate = 8000;
  std::string formatId = "lpcm";
  std::uint32_t channels = 1;
};

/// The file header and desc chunk: 52 bytes.
ByteVector Caf(const CafStart& start = {}) {
  // The file header takes 8 bytes, the desc chunk header 12 and its body 32. The rate is stored as
  // the bit pattern of a double, high byte first. A changed descSize leaves the body at 32 bytes.
  return Cat({Bytes("caff"), Num(start.version, 2, Order::Be), Num(start.flags, 2, Order::Be),
              Bytes(start.firstChunk), B64(start.descSize),
              B64(std::bit_cast<std::uint64_t>(start.rate)), Bytes(start.formatId), B32(0), B32(2),
              B32(1), B32(start.channels), B32(16)});
}

/// A chunk header with the size as given and body bytes (which need not match it).
ByteVector CafChunk(const std::string& tag, std::uint64_t size, std::size_t body) {
  // The header is 12 bytes, so an empty chunk still moves the walk forward. Sizes are 64-bit and
  // signed in this format: all ones is -1, which the data chunk may use for an unknown size, while
  // other negative sizes are refused.
  return Cat({Bytes(tag), B64(size), Zeros(body)});
}

// --- Verdicts ----------------------------------------------------------------

struct Expected {
  // Counted from the sound's first byte, not from the start of the source. For a truncated sound
  // it is the size claimed, which may lie far past the bytes there are.
  std::int64_t size;
  // The default applies only when the initializer is left out. A case that writes {} here gets the
  // enumerator whose value is zero instead, so the order of SoundEnd matters to the table.
  SoundEnd end = SoundEnd::Exact;
  std::string codec = "";
  // Only whether there is a note is compared, so its wording can change without touching the
  // table.
  bool noted = false;
};

// An empty expected means that Recognize() must refuse the bytes, though their signature matches.
struct Case {
  const char* name;
  SoundFormat format;
  ByteVector bytes;  // the source ends with them
  std::optional<Expected> expected;
};

// Far larger than the test's source yet well inside a signed 64-bit offset, so a size built on it
// must be reported as truncated and not refused.
constexpr std::uint64_t kTiB = std::uint64_t{1} << 40;
// The lowest value that turns negative when read as a signed 64-bit size. It must be refused
// before it enters any offset arithmetic.
constexpr std::uint64_t kHugeSigned = std::uint64_t{1} << 63;
constexpr auto kTruncated = SoundEnd::Truncated;
constexpr auto kToEnd = SoundEnd::ToEnd;

// Sizes follow from the fields. A RIFF length of 39 ends at 47 and its pad byte makes 48; if the
// source stops before the pad, the size stays 47 and a note is expected. A length of 1001 past the
// end gives 8 + 1001 + 1 = 1010, pad included.
std::vector<Case> Cases() {
  using F = SoundFormat;
  // The 52-byte start shared by the Core Audio cases that test the chunk walk. A data chunk of 8
  // bytes ends at 52 + 12 + 8 = 72. Before data has been found, a chunk past the end means
  // truncation; after it, whatever does not fit leaves the end at 72.
  const auto desc = Caf();
  return {
      // RIFF WAVE: 8 + length, pad byte.
      {"wave whole", F::Wave, Riff(40, WaveBody(4)), Expected{48}},
      {"wave odd with pad", F::Wave, Cat({Riff(39, WaveBody(3)), {0}}), Expected{48}},
      {"wave odd, pad cut", F::Wave, Riff(39, WaveBody(3)), Expected{47, {}, "", true}},
      {"wave past the end", F::Wave, Riff(1000, WaveBody(4)), Expected{1008, kTruncated}},
      {"wave odd past end", F::Wave, Riff(1001, WaveBody(4)), Expected{1010, kTruncated}},
      {"wave length 12", F::Wave, Riff(12, WaveBody(4)), Expected{20}},
      {"wave length 11", F::Wave, Riff(11, WaveBody(4)), std::nullopt},
      {"riff of AVI", F::Wave, Cat({Bytes("RIFF"), L32(40), Bytes("AVI LIST"), Zeros(40)}),
       std::nullopt},
      {"wave, binary chunk id", F::Wave,
       Cat({Bytes("RIFF"), L32(40), Bytes("WAVE"), {1, 2, 3, 4}, Zeros(40)}), std::nullopt},
      {"wave header cut", F::Wave, Bytes("RIFF\x28\0\0\0WAVEfm"), std::nullopt},
      // RIFX: the same, big-endian.
      {"rifx whole", F::Rifx, Cat({Bytes("RIFX"), B32(40), WaveBody(4, Order::Be)}), Expected{48}},
      {"rifx length read little-endian", F::Rifx,
       Cat({Bytes("RIFX"), L32(40), WaveBody(4, Order::Be)}), Expected{8 + 0x28000000, kTruncated}},
      {"rifx of AVI", F::Rifx, Cat({Bytes("RIFX"), B32(40), Bytes("AVI LIST"), Zeros(40)}),
       std::nullopt},
      // AIFF, AIFF-C: big-endian, pad byte.
      {"aiff whole", F::Aiff, Form("AIFF", 30, 18), Expected{38}},
      {"aifc whole", F::Aiff, Form("AIFC", 30, 18), Expected{38, {}, "aifc"}},
      {"aiff odd with pad", F::Aiff, Cat({Form("AIFF", 29, 17), {0}}), Expected{38}},
      {"aiff past the end", F::Aiff, Form("AIFF", 300, 18), Expected{308, kTruncated}},
      {"form of ILBM", F::Aiff, Form("ILBM", 30, 18), std::nullopt},
      {"aiff length 4", F::Aiff, Form("AIFF", 4, 18), std::nullopt},
      // RF64, BW64: the ds64 RIFF size.
      {"rf64 whole", F::Rf64, Rf64(56), Expected{64}},
      {"bw64 whole", F::Bw64, Rf64(56, "BW64"), Expected{64}},
      {"rf64 only its ds64", F::Rf64, Rf64(40), Expected{48}},
      {"rf64 too small for its ds64", F::Rf64, Rf64(39), std::nullopt},
      {"rf64 past the end", F::Rf64, Rf64(kTiB), Expected{8 + kTiB, kTruncated}},
      {"rf64 size no file has", F::Rf64, Rf64(~std::uint64_t{0}), std::nullopt},
      {"rf64 with a 32-bit size", F::Rf64, Rf64(56, "RF64", 56), std::nullopt},
      {"rf64 without ds64", F::Rf64, Rf64(56, "RF64", 0xFFFFFFFF, "fmt "), std::nullopt},
      {"rf64 short ds64", F::Rf64, Rf64(56, "RF64", 0xFFFFFFFF, "ds64", 20), std::nullopt},
      // Wave64: its size counts its header.
      {"w64 whole", F::W64, W64(80), Expected{80}},
      {"w64 smallest", F::W64, W64(64), Expected{64}},
      {"w64 too small", F::W64, W64(63), std::nullopt},
      {"w64 past the end", F::W64, W64(kTiB), Expected{kTiB, kTruncated}},
      {"w64 size no file has", F::W64, W64(kHugeSigned), std::nullopt},
      {"w64 riff GUID off by a byte", F::W64,
       W64(80, Cat({Bytes("riff"),
                    {0x2E, 0x91, 0xCF, 0x12},
                    ByteVector(kRiffGuid.begin() + 8, kRiffGuid.end())})),
       std::nullopt},
      {"w64 without wave GUID", F::W64, W64(80, kRiffGuid, Cat({Bytes("wave"), Zeros(12)})),
       std::nullopt},
      // Sun/NeXT .snd: data offset + data size.
      {"au whole", F::Au, Au(32, 16), Expected{48}},
      {"au past the end", F::Au, Au(32, 1000), Expected{1032, kTruncated}},
      {"au unknown size", F::Au, Au(32, 0xFFFFFFFF), Expected{48, kToEnd, "", true}},
      {"au unknown size, header cut", F::Au, Au(100, 0xFFFFFFFF), Expected{100, kTruncated}},
      {"au offset inside header", F::Au, Au(20, 16), std::nullopt},
      {"au encoding 0", F::Au, Au(32, 16, 0), std::nullopt},
      {"au encoding 28", F::Au, Au(32, 16, 28), std::nullopt},
      {"au rate 0", F::Au, Au(32, 16, 3, 0), std::nullopt},
      {"au rate 2 MHz", F::Au, Au(32, 16, 3, 2'000'000), std::nullopt},
      {"au no channels", F::Au, Au(32, 16, 3, 8000, 0), std::nullopt},
      {"au 5000 channels", F::Au, Au(32, 16, 3, 8000, 5000), std::nullopt},
      // Creative Voice: its blocks up to the terminator.
      {"voc whole", F::Voc, Cat({VocHeader(), VocBlock(1, 10), kVocEnd}), Expected{41}},
      {"voc empty", F::Voc, Cat({VocHeader(), kVocEnd}), Expected{27}},
      {"voc version 1.20", F::Voc,
       Cat({VocHeader(0x0114, VocChecksum(0x0114)), VocBlock(9, 16), kVocEnd}), Expected{47}},
      {"voc every block type", F::Voc,
       Cat({VocHeader(), VocBlock(8, 4), VocBlock(1, 2), VocBlock(2, 5), VocBlock(3, 3),
            VocBlock(4, 2), VocBlock(5, 0), VocBlock(6, 2), VocBlock(7, 0), VocBlock(9, 12),
            kVocEnd}),
       Expected{26 + 9 * 4 + 4 + 2 + 5 + 3 + 2 + 2 + 12 + 1}},
      {"voc bad checksum", F::Voc,
       Cat({VocHeader(kVocVersion, VocChecksum(kVocVersion) + 1), VocBlock(1, 10), kVocEnd}),
       std::nullopt},
      {"voc header size 0x1B", F::Voc,
       Cat({VocHeader(kVocVersion, VocChecksum(kVocVersion), 0x1B), VocBlock(1, 10), kVocEnd}),
       std::nullopt},
      {"voc without 0x1A", F::Voc,
       Cat({VocHeader(kVocVersion, VocChecksum(kVocVersion), 0x1A, "Creative Voice File "),
            VocBlock(1, 10), kVocEnd}),
       std::nullopt},
      {"voc without terminator", F::Voc, Cat({VocHeader(), VocBlock(1, 10)}),
       Expected{40, {}, "", true}},
      {"voc, then other bytes", F::Voc, Cat({VocHeader(), VocBlock(1, 10), Bytes("\x42junk")}),
       Expected{40, {}, "", true}},
      {"voc, then a silence of 4 bytes", F::Voc,
       Cat({VocHeader(), VocBlock(1, 10), VocBlock(3, 4), kVocEnd}), Expected{40, {}, "", true}},
      {"voc, then a repeat end with a body", F::Voc,
       Cat({VocHeader(), VocBlock(1, 10), VocBlock(7, 2), kVocEnd}), Expected{40, {}, "", true}},
      {"voc header, then other bytes", F::Voc, Cat({VocHeader(), Bytes("\x42junk")}), std::nullopt},
      {"voc block past the end", F::Voc, Cat({VocHeader(), VocBlock(1, 10), {1, 0xE8, 3, 0}}),
       Expected{40 + 4 + 1000, kTruncated}},
      {"voc block header cut", F::Voc, Cat({VocHeader(), VocBlock(1, 10), {1, 0xE8}}),
       Expected{42, kTruncated}},
      {"voc header alone", F::Voc, VocHeader(), Expected{26, kTruncated}},
      // Core Audio: its chunk walk.
      {"caf whole", F::Caf, Cat({desc, CafChunk("data", 8, 8)}), Expected{72}},
      {"caf chunks around data", F::Caf,
       Cat({desc, CafChunk("free", 0, 0), CafChunk("data", 8, 8), CafChunk("info", 4, 4)}),
       Expected{100}},
      {"caf data of unknown size", F::Caf, Cat({desc, CafChunk("data", ~std::uint64_t{0}, 10)}),
       Expected{74, kToEnd, "", true}},
      {"caf, then other bytes", F::Caf, Cat({desc, CafChunk("data", 8, 8), Bytes("\x01junk")}),
       Expected{72}},
      {"caf, then a chunk past the end", F::Caf,
       Cat({desc, CafChunk("data", 8, 8), CafChunk("info", 1000, 4)}), Expected{72}},
      {"caf, then another", F::Caf, Cat({desc, CafChunk("data", 8, 8), desc}), Expected{72}},
      {"caf, then a chunk header cut", F::Caf, Cat({desc, CafChunk("data", 8, 8), Bytes("info")}),
       Expected{72}},
      {"caf data past the end", F::Caf, Cat({desc, CafChunk("data", 1000, 8)}),
       Expected{1064, kTruncated}},
      {"caf chunk past the end before data", F::Caf, Cat({desc, CafChunk("free", 1000, 8)}),
       Expected{1064, kTruncated}},
      {"caf chunk header cut before data", F::Caf, Cat({desc, Bytes("data")}),
       Expected{56, kTruncated}},
      {"caf without data", F::Caf, desc, Expected{52, kTruncated}},
      {"caf negative size", F::Caf, Cat({desc, CafChunk("free", ~std::uint64_t{4}, 8)}),
       std::nullopt},
      {"caf size no file has", F::Caf,
       Cat({desc, CafChunk("free", std::numeric_limits<std::int64_t>::max(), 8)}), std::nullopt},
      {"caf binary chunk before data", F::Caf, Cat({desc, Bytes("\x01junk"), Zeros(20)}),
       std::nullopt},
      {"caf version 2", F::Caf, Caf({.version = 2}), std::nullopt},
      {"caf with flags", F::Caf, Caf({.flags = 1}), std::nullopt},
      {"caf without desc first", F::Caf, Caf({.firstChunk = "free"}), std::nullopt},
      {"caf desc of 31 bytes", F::Caf, Caf({.descSize = 31}), std::nullopt},
      {"caf rate 0", F::Caf, Caf({.rate = 0}), std::nullopt},
      {"caf rate NaN", F::Caf, Caf({.rate = std::numeric_limits<double>::quiet_NaN()}),
       std::nullopt},
      {"caf binary format id", F::Caf, Caf({.formatId = std::string("\0\0\0\1", 4)}), std::nullopt},
      {"caf no channels", F::Caf, Caf({.channels = 0}), std::nullopt},
  };
}

// Junk of an odd length before each case: the recognizers must work from
// where they are told, not from the source's start.
const ByteVector kPrefix{0xFF, 'R', 'I', 'F', 'F', 0x00, 0x13};

TEST(ContainerFormatsTest, EachCaseEndsWhereItsFieldsSay) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto recognizer = RecognizerOf(c.format);
    // The junk holds a RIFF tag of its own, so a recognizer that read from the start of the source
    // would meet the wrong bytes.
    const ByteVector bytes = Cat({kPrefix, c.bytes});
    const auto offset = static_cast<std::int64_t>(kPrefix.size());
    // Checked for refused cases as well: they must get past the signature, so that it is
    // Recognize() that turns them down.
    ASSERT_TRUE(SignatureMatches(*recognizer, bytes, kPrefix.size()));
    CountingBytes source(bytes);
    const auto extent = recognizer->Recognize(source, offset);
    // Runs before the verdicts are compared, so it covers refusals and wrong answers too. It gets
    // only the source's size and so adds nothing to the reads counted below.
    EXPECT_TRUE(KeepsPromises(extent, offset, source.Size()));
    // Settles that both are present or both absent, as the code below reads through them. It
    // records a failure and continues, so one wrong verdict does not hide the other cases.
    if (extent.has_value() != c.expected.has_value()) {
      ADD_FAILURE() << (extent ? "recognized" : "refused");
      continue;
    }
    if (!extent) {
      // A scan may ask at a great many chance matches, so a refusal has to stay cheap. Accepted
      // sounds have no such limit here, since a block walk needs a read for each header.
      EXPECT_LE(source.Reads(), 2) << "a refusal costs one or two small reads";
      continue;
    }
    EXPECT_EQ(extent->size, c.expected->size);
    EXPECT_EQ(extent->end, c.expected->end);
    EXPECT_EQ(extent->codec, c.expected->codec);
    // Tells a clean end from one that was settled for, such as a voc that stops without its
    // terminator.
    EXPECT_EQ(!extent->notes.empty(), c.expected->noted);
  }
}

// --- Hostile input -------------------------------------------------------------

constexpr int kMillion = 1'000'000;

// Reserves the full size first, so a million appends do not keep moving the bytes.
ByteVector Repeated(const ByteVector& piece, int times) {
  ByteVector bytes;
  bytes.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

// A walk that recursed for each block, or gave up after a fixed number of steps, would crash or
// stop short here.
TEST(ContainerFormatsTest, AMillionTinyBlocksOrChunksAreWalkedToTheirEnd) {
  struct Walk {
    const char* name;
    SoundFormat format;
    ByteVector bytes;
    Expected expected;
  };
  // A voc block without a body is 4 bytes and an empty Core Audio chunk 12, so the expected sizes
  // are 26 + 4,000,000 + 1 = 4,000,027 and 52 + 12,000,000 + 20 = 12,000,072.
  const std::int64_t blocks = 4LL * kMillion;
  const std::int64_t chunks = 12LL * kMillion;
  const std::vector<Walk> walks{
      {"voc repeat ends", SoundFormat::Voc,
       Cat({VocHeader(), Repeated(VocBlock(7, 0), kMillion), kVocEnd}), Expected{26 + blocks + 1}},
      {"voc repeat ends, no terminator", SoundFormat::Voc,
       Cat({VocHeader(), Repeated(VocBlock(7, 0), kMillion)}), Expected{26 + blocks, {}, "", true}},
      {"caf empty chunks", SoundFormat::Caf,
       Cat({Caf(), Repeated(CafChunk("free", 0, 0), kMillion), CafChunk("data", 8, 8)}),
       Expected{52 + chunks + 20}},
      {"caf empty chunks, no data", SoundFormat::Caf,
       Cat({Caf(), Repeated(CafChunk("free", 0, 0), kMillion)}), Expected{52 + chunks, kTruncated}},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    MemoryBytes source(walk.bytes);
    // Asked at offset 0 without junk in front, so each expected size is also the position where
    // the walk ends.
    const auto extent = RecognizerOf(walk.format)->Recognize(source, 0);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->size, walk.expected.size);
    EXPECT_EQ(extent->end, walk.expected.end);
    EXPECT_EQ(!extent->notes.empty(), walk.expected.noted);
  }
}

// Every case's bytes with a few of their first bytes changed, and cut short,
// at every offset of their source: whatever a recognizer answers keeps its
// promises, and it reads no more than a block walk over the bytes needs.
TEST(ContainerFormatsTest, DamagedSoundsGiveSoundAnswers) {
  std::mt19937 random(18);
  // The whole set is used, not just the case's own recognizer: one changed byte can turn a tag
  // into another format's, as RIFF into RIFX.
  const auto recognizers = MakeRecognizers(ContainerFormats());
  for (const Case& c : Cases()) {
    for (int round = 0; round < 40; ++round) {
      ByteVector bytes = Cat({kPrefix, c.bytes});
      // One to four changes. Two may hit the same byte, and a change may write the value already
      // there, so a round can leave the bytes as they were.
      const std::size_t changes = 1 + random() % 4;
      for (std::size_t i = 0; i < changes; ++i) {
        // Changes fall in the first 64 bytes, where these builders put their tags and sizes, or in
        // the whole case if it is shorter. The junk in front is skipped. A case must not be empty,
        // or the remainder would divide by zero.
        bytes[kPrefix.size() + random() % std::min<std::size_t>(c.bytes.size(), 64)] =
            static_cast<std::uint8_t>(random());
      }
      // Cuts 0 to 15 bytes, and at most one less than there are, so the source is never empty.
      // Together with the changes above, this gives spoiled fields and missing ends in the same
      // source.
      bytes.resize(bytes.size() - random() % std::min<std::size_t>(bytes.size(), 16));
      // Passes the case's name along because this loop sets no trace of its own.
      ExpectSoundAnswersEverywhere(recognizers, bytes, c.name, 2);
    }
  }
}

}  // namespace
}  // namespace tolvane::testing
