// The deep search: streams that real tools wrote, at odd offsets, decoded
// and searched by the same engine; their verdicts; the caps and the stop
// that bound hostile data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>

#include "base/byte_order.h"
#include "base/errors.h"
#include "catalog/recognizers.h"
#include "catalog/unpackers.h"
#include "engine/decoded_stream.h"
#include "engine/search_sounds.h"
#include "engine/signature_scan.h"
#include "io/checked_file.h"
#include "io/sys_calls.h"
#include "samples/wave_builder.h"
#include "save/extract_chunk.h"
#include "support/recording_observer.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/sound_check.h"
#include "support/temp_dir.h"
#include "unpack/parsed_stream.h"

namespace tolvane {
namespace {

using testing::Cat;
using testing::ReadAll;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

Data Junk(std::size_t count, std::uint32_t seed) { return samples::JunkBytes(count, seed); }

/// Runs a shell command line in dir; throws when it fails.
void Shell(const TempDir& dir, const std::string& line) {
  const auto run = testing::RunProgram("/bin/sh", {"-c", "cd '" + dir.Path("") + "' && " + line});
  if (run.status != 0) throw std::runtime_error(line + ": " + run.err);
}

/// payload compressed by a command line that reads "in" and writes "out".
Data ByTool(const TempDir& dir, const Data& payload, const std::string& line) {
  dir.Write("in", payload);
  std::filesystem::remove(dir.Path("out"));
  Shell(dir, line);
  return ReadAll(dir.Path("out"));
}

Data Gzip(const TempDir& dir, const Data& payload) {
  return ByTool(dir, payload, "gzip -c in > out");
}

/// A ZIP of one member named name; stored (-0) or deflated (-9).
Data Zip(const TempDir& dir, const Data& payload, const std::string& name, bool stored) {
  std::filesystem::remove_all(dir.Path("z"));
  std::filesystem::create_directories(std::filesystem::path(dir.Path("z/" + name)).parent_path());
  dir.Write("z/" + name, payload);
  std::filesystem::remove(dir.Path("out.zip"));
  Shell(dir,
        std::string("cd z && zip -q ") + (stored ? "-0" : "-9") + " ../out.zip '" + name + "'");
  return ReadAll(dir.Path("out.zip"));
}

/// zlib has no command-line tool on the system: the library writes it.
Data Zlib(const Data& payload) {
  uLongf size = compressBound(static_cast<uLong>(payload.size()));
  Data out(size);
  if (compress2(out.data(), &size, payload.data(), static_cast<uLong>(payload.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

struct SeenFind {
  std::int64_t offset;
  SoundFormat format;
  std::int64_t size;
  SoundEnd end;
  StreamLayers layers;
  /// Its bytes as the sink read them when it was delivered, when asked for.
  Data bytes;
};

struct SeenStream {
  StreamLayers layers;
  std::int64_t size;
  StreamEnd end;
};

class Recorder final : public FindSink {
 public:
  /// readsFinds: reads each find's bytes as it is delivered, as --details
  /// and saving do.
  explicit Recorder(bool readsFinds = false) : readsFinds_(readsFinds) {}
  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t) override { return ++count_; }
  bool Keep(std::uint64_t, const Find& find) override {
    finds.push_back({find.offset, find.format, find.extent->size, find.extent->end,
                     find.layers != nullptr ? *find.layers : StreamLayers{}, {}});
    if (readsFinds_) {
      Data& bytes = finds.back().bytes;
      bytes.resize(static_cast<std::size_t>(find.extent->size));
      bytes.resize(find.bytes->ReadAt(find.offset, bytes.data(), bytes.size()));
    }
    return true;
  }
  void Stream(const StreamReport& report) override {
    streams.push_back({report.layers, report.size, report.end});
  }

  std::vector<SeenFind> finds;
  std::vector<SeenStream> streams;

 private:
  const bool readsFinds_;
  std::uint64_t count_ = 0;
};

/// Searches path for waves, deep with unpackers when given.
Recorder Search(const std::string& path, const Unpackers* unpackers, DeepLimits limits = {},
                SearchMethod method = SearchMethod::Original, ScanState* stateGiven = nullptr,
                bool readsFinds = false) {
  ScanState own;
  ScanState& state = stateGiven != nullptr ? *stateGiven : own;
  testing::RecordingObserver observer(state);
  Recorder recorder(readsFinds);
  const Recognizers recognizers = MakeRecognizers(FormatSet::Only(SoundFormat::Wave));
  if (unpackers == nullptr) {
    SearchSounds(method, state, path, observer, recorder, recognizers);
  } else {
    const DeepSearch deep{*unpackers, limits};
    SearchSounds(method, state, path, observer, recorder, recognizers, &deep);
  }
  return recorder;
}

void ExpectLayers(const StreamLayers& real, const StreamLayers& expected) {
  ASSERT_EQ(real.size(), expected.size());
  for (std::size_t i = 0; i < real.size(); ++i) {
    EXPECT_EQ(real[i].offset, expected[i].offset) << "layer " << i;
    EXPECT_EQ(real[i].codec, expected[i].codec) << "layer " << i;
    EXPECT_EQ(real[i].member, expected[i].member) << "layer " << i;
  }
}

/// The unpackers of the catalog, each stream they find counting the
/// decoders opened on it, by the stream's offset.
class OpenCounting final : public Unpacker {
 public:
  using Opens = std::map<std::int64_t, int>;
  static Unpackers All(Opens& opens) {
    Unpackers counting;
    for (auto& unpacker : MakeUnpackers()) {
      counting.push_back(std::make_unique<OpenCounting>(std::move(unpacker), opens));
    }
    return counting;
  }

  OpenCounting(std::unique_ptr<Unpacker> real, Opens& opens)
      : real_(std::move(real)), opens_(opens) {}
  std::vector<Signature> Signatures() const override { return real_->Signatures(); }
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    return real_->MayStart(bytes);
  }
  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                    DecoderMemory& memory) const override {
    std::unique_ptr<FoundStream> found = real_->Find(source, offset, memory);
    if (!found) return nullptr;
    return std::make_unique<Counted>(std::move(found), opens_);
  }

 private:
  class Counted final : public FoundStream {
   public:
    Counted(std::unique_ptr<FoundStream> real, Opens& opens)
        : real_(std::move(real)), opens_(opens) {}
    std::int64_t Offset() const override { return real_->Offset(); }
    std::string Codec() const override { return real_->Codec(); }
    std::optional<std::string> Member() const override { return real_->Member(); }
    std::optional<StreamEnd> Refused() const override { return real_->Refused(); }
    std::unique_ptr<StreamDecoder> Open(ByteSource& input) const override {
      ++opens_[Offset()];
      return real_->Open(input);
    }

   private:
    const std::unique_ptr<FoundStream> real_;
    Opens& opens_;
  };

  const std::unique_ptr<Unpacker> real_;
  Opens& opens_;
};

/// A 16-bit PCM wave of size bytes in all, its samples 64 KiB of seed's
/// noise over and over: more than a codec's window apart, so that every
/// codec has work, yet each writes it fast.
Data NoiseWave(std::uint32_t size, std::uint32_t seed) {
  Data wave = samples::ToneWave(440, 0);
  Put32(wave.data() + 4, size - 8, false);
  Put32(wave.data() + 40, size - 44, false);
  const Data noise = Junk(64 << 10, seed);
  while (wave.size() < size) {
    wave.insert(wave.end(), noise.begin(),
                noise.begin() + static_cast<std::ptrdiff_t>(
                                    std::min<std::size_t>(noise.size(), size - wave.size())));
  }
  return wave;
}

/// Limits whose memory hold is small, so that a find a few MiB long
/// passes it.
DeepLimits SmallHold() {
  DeepLimits limits;
  limits.hold = 1 << 20;
  return limits;
}

class DeepSearchTest : public ::testing::Test {
 protected:
  TempDir dir;
  const Unpackers unpackers = MakeUnpackers();
  const Data wave = ReadAll(testing::SoxTone(dir, "tone.wav", {"-b", "16"}, 8000, 1));
};

struct CodecCase {
  const char* codec;
  std::optional<std::string> member;
  std::function<Data(const TempDir&, const Data&)> compress;
};

class EachCodec : public DeepSearchTest, public ::testing::WithParamInterface<CodecCase> {};

// Offsets are odd inside the stream and around it, so that every layer's
// offset is checked to the byte; the wave crosses the 64 KiB mark where
// blocks of the codecs that have them end.
TEST_P(EachCodec, FindsTheWaveAtItsLayerAndOffsetOnce) {
  const CodecCase& c = GetParam();
  const Data payload = Cat({Junk(60001, 1), wave, Junk(77, 2)});
  const Data stream = c.compress(dir, payload);
  const std::string path = dir.Write("file", Cat({Junk(333, 3), stream, Junk(55, 4)}));

  const Recorder deep = Search(path, &unpackers);
  ASSERT_EQ(deep.finds.size(), 1u);
  const SeenFind& find = deep.finds[0];
  EXPECT_EQ(find.offset, 60001);
  EXPECT_EQ(find.size, static_cast<std::int64_t>(wave.size()));
  EXPECT_EQ(find.end, SoundEnd::Exact);
  ExpectLayers(find.layers, {{333, c.codec, c.member}});
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].size, static_cast<std::int64_t>(payload.size()));
  EXPECT_EQ(deep.streams[0].end, StreamEnd::Complete);

  // Its copy decodes the way to it again: the wave the tool was given.
  ScanState state;
  const FindPlace place{1, find.offset, SoundSpan{find.format, find.size}, find.layers};
  ExtractChunkAt(state, path, place, LengthField::Unsigned, dir.Path("copy.wav"), nullptr,
                 &unpackers);
  EXPECT_EQ(ReadAll(dir.Path("copy.wav")), wave);
}

// A find much longer than the bytes a stream holds in memory is found whole
// and read whole as it is delivered, from one decoder of the stream: what
// passed the hold was kept on disk, not decoded again.
TEST_P(EachCodec, FindsAFindLongerThanTheMemoryHoldWithOneDecoder) {
  const CodecCase& c = GetParam();
  const Data big = NoiseWave((3 << 20) + 2, 5);
  const Data payload = Cat({Junk(70001, 1), big, Junk(99, 2)});
  const std::string path = dir.Write("file", Cat({Junk(333, 3), c.compress(dir, payload)}));
  OpenCounting::Opens opens;
  const Unpackers counting = OpenCounting::All(opens);

  const Recorder deep = Search(path, &counting, SmallHold(), SearchMethod::Original, nullptr, true);
  ASSERT_EQ(deep.finds.size(), 1u);
  EXPECT_EQ(deep.finds[0].offset, 70001);
  EXPECT_EQ(deep.finds[0].size, static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(deep.finds[0].end, SoundEnd::Exact);
  EXPECT_TRUE(deep.finds[0].bytes == big) << "the find's bytes as delivered";
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].end, StreamEnd::Complete);
  EXPECT_EQ(deep.streams[0].size, static_cast<std::int64_t>(payload.size()));
  EXPECT_EQ(opens, (OpenCounting::Opens{{333, 1}})) << "decoders started per stream";
}

struct SpillFailure {
  const char* what;
  /// Sets the failure up for the scope of what it gives.
  std::function<std::shared_ptr<void>(const TempDir&)> failing;
};

class EachSpillFailure : public DeepSearchTest,
                         public ::testing::WithParamInterface<SpillFailure> {};

// Bytes a reader may still ask for find no room on disk: the stream ends
// there with a verdict that says so, the find before it and the one after
// the stream stand, and the search goes on.
TEST_P(EachSpillFailure, EndsTheStreamWithItsVerdictAndKeepsTheOtherFinds) {
  const Data big = NoiseWave(3 << 20, 5);
  const Data payload = Cat({Junk(7, 1), wave, Junk(3, 2), big});
  const Data stream = Gzip(dir, payload);
  const std::string path = dir.Write("file", Cat({Junk(5, 3), stream, Junk(9, 4), wave}));
  const std::shared_ptr<void> failing = GetParam().failing(dir);

  const Recorder deep = Search(path, &unpackers, SmallHold());
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].end, StreamEnd::SpillFailed);
  EXPECT_LT(deep.streams[0].size, static_cast<std::int64_t>(payload.size()));
  ASSERT_EQ(deep.finds.size(), 3u);
  EXPECT_EQ(deep.finds[0].offset, 7);
  EXPECT_EQ(deep.finds[0].end, SoundEnd::Exact);
  EXPECT_EQ(deep.finds[1].offset, static_cast<std::int64_t>(7 + wave.size() + 3));
  EXPECT_EQ(deep.finds[2].offset, static_cast<std::int64_t>(5 + stream.size() + 9));
  EXPECT_TRUE(deep.finds[2].layers.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EachSpillFailure,
    ::testing::Values(SpillFailure{"a full disk",
                                   [](const TempDir&) -> std::shared_ptr<void> {
                                     sys::Calls full = sys::Active();
                                     full.write = [](int, const void*, std::size_t) -> ssize_t {
                                       errno = ENOSPC;
                                       return -1;
                                     };
                                     return std::make_shared<sys::ScopedSysCalls>(full);
                                   }},
                      SpillFailure{"no temporary directory",
                                   [](const TempDir& d) -> std::shared_ptr<void> {
                                     auto env = std::make_shared<testing::ScopedEnv>();
                                     env->Set("TMPDIR", d.Path("missing"));
                                     return env;
                                   }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

/// An LZ4 frame of payload as the lz4 tool writes it with options.
Data Lz4(const TempDir& dir, const Data& payload, const std::string& options = "") {
  return ByTool(dir, payload, "lz4 -q " + options + " -c in > out");
}

/// A .lzma stream of payload as xz writes it (its size unknown, an end
/// marker after the data); with its header's size field set to sized.
Data Lzma(const TempDir& dir, const Data& payload, std::optional<std::uint64_t> sized = {}) {
  Data lzma = ByTool(dir, payload, "xz --format=lzma -c in > out");
  for (std::size_t i = 0; sized && i < 8; ++i)
    lzma[5 + i] = static_cast<std::uint8_t>(*sized >> 8 * i);
  return lzma;
}

/// A ZIP entry named name of method 14, LZMA, as 7-Zip writes it: zip
/// writes no LZMA, so xz writes the raw LZMA1 data (lc 3, lp 0, pb 2, an
/// 8 MiB dictionary, an end marker: flag bit 1) and the test the header;
/// when described, with its CRC-32 and sizes in a data descriptor after
/// the data (flag bit 3) instead.
Data ZipLzma(const TempDir& dir, const Data& payload, const std::string& name,
             bool described = false) {
  const Data raw = ByTool(dir, payload, "xz --format=raw --lzma1=preset=6 -c in > out");
  Data entry(30);
  const auto put16 = [&](std::size_t at, std::uint16_t value) {
    entry[at] = static_cast<std::uint8_t>(value);
    entry[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  Put32(&entry[0], 0x04034B50, false);
  put16(4, 63);
  put16(6, described ? 0x000A : 0x0002);
  put16(8, 14);
  put16(26, static_cast<std::uint16_t>(name.size()));
  Data sums(16);
  Put32(&sums[0], 0x08074B50, false);
  Put32(&sums[4], crc32(0, payload.data(), static_cast<uInt>(payload.size())), false);
  Put32(&sums[8], static_cast<std::uint32_t>(9 + raw.size()), false);
  Put32(&sums[12], static_cast<std::uint32_t>(payload.size()), false);
  if (!described) std::copy(sums.begin() + 4, sums.end(), entry.begin() + 14);
  const Data head{0x10, 0x02, 0x05, 0x00, 0x5D, 0x00, 0x00, 0x80, 0x00};
  return Cat({entry, Data(name.begin(), name.end()), head, raw, described ? sums : Data{}});
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, EachCodec,
    ::testing::Values(
        CodecCase{"gzip", std::nullopt, &Gzip},
        CodecCase{"zlib", std::nullopt, [](const TempDir&, const Data& p) { return Zlib(p); }},
        CodecCase{
            "zip", "a/deflated.bin",
            [](const TempDir& d, const Data& p) { return Zip(d, p, "a/deflated.bin", false); }},
        // Written to a pipe: sizes and CRC-32 in a data descriptor after the
        // data; from a pipe as well, ZIP64 sizes in the extra field too.
        CodecCase{"zip", "in",
                  [](const TempDir& d, const Data& p) {
                    return ByTool(d, p, "zip -q - in | cat > out");
                  }},
        CodecCase{"zip", "-",
                  [](const TempDir& d, const Data& p) {
                    return ByTool(d, p, "cat in | zip -q - - | cat > out");
                  }},
        // Stored: its bytes lie open in the file, yet it is found once,
        // inside its member.
        CodecCase{"zip", "stored.bin",
                  [](const TempDir& d, const Data& p) { return Zip(d, p, "stored.bin", true); }},
        // The tool's defaults: 4 MiB blocks, a content checksum; then small
        // linked blocks, each with its checksum, and the content size.
        CodecCase{"lz4", std::nullopt, [](const TempDir& d, const Data& p) { return Lz4(d, p); }},
        CodecCase{"lz4", std::nullopt,
                  [](const TempDir& d, const Data& p) {
                    return Lz4(d, p, "-B4 -BD -BX --content-size");
                  }},
        CodecCase{"xz", std::nullopt,
                  [](const TempDir& d, const Data& p) { return ByTool(d, p, "xz -c in > out"); }},
        CodecCase{
            "bzip2", std::nullopt,
            [](const TempDir& d, const Data& p) { return ByTool(d, p, "bzip2 -c in > out"); }},
        CodecCase{
            "zstd", std::nullopt,
            [](const TempDir& d, const Data& p) { return ByTool(d, p, "zstd -q -c in > out"); }},
        CodecCase{"zip", "lzma.bin",
                  [](const TempDir& d, const Data& p) { return ZipLzma(d, p, "lzma.bin"); }},
        CodecCase{
            "zip", "described.bin",
            [](const TempDir& d, const Data& p) { return ZipLzma(d, p, "described.bin", true); }},
        CodecCase{"lzma", std::nullopt, [](const TempDir& d, const Data& p) { return Lzma(d, p); }},
        // The size in the header, as the LZMA SDK writes it.
        CodecCase{"lzma", std::nullopt,
                  [](const TempDir& d, const Data& p) { return Lzma(d, p, p.size()); }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Every codec's signature turns up in random bytes, zlib's two bytes some
// 60000 times in 64 MiB, and chance deflate data runs for hundreds of bytes
// now and then: none of them is a stream.
TEST_F(DeepSearchTest, ChanceBytesHoldNoStreams) {
  const std::string path = dir.Write("noise", Junk(64 << 20, 7));
  const Recorder deep = Search(path, &unpackers);
  EXPECT_TRUE(deep.streams.empty()) << LayersText(deep.streams[0].layers);
}

// A deep search looks for every sound format's and every unpacker's
// signatures in one prefilter, which tells a limited number apart.
TEST(DeepSignatures, EveryFormatAndUnpackerFitOnePrefilter) {
  std::vector<Signature> all;
  for (const auto& recognizer : MakeRecognizers(FormatSet::All())) {
    for (const Signature& signature : recognizer->Signatures()) all.push_back(signature);
  }
  for (const auto& unpacker : MakeUnpackers()) {
    for (const Signature& signature : unpacker->Signatures()) all.push_back(signature);
  }
  EXPECT_LE(all.size(), SignatureScan::kMaxSignatures);
  EXPECT_NO_THROW(SignatureScan{all});
}

TEST_F(DeepSearchTest, WithoutDeepOnlyTheFilesOwnBytesAreSearched) {
  const std::string path = dir.Write("file", Cat({Junk(9, 1), Gzip(dir, wave), wave}));
  const Recorder plain = Search(path, nullptr);
  ASSERT_EQ(plain.finds.size(), 1u);
  EXPECT_TRUE(plain.finds[0].layers.empty());
  EXPECT_TRUE(plain.streams.empty());
}

TEST_F(DeepSearchTest, FindsWaveThreeStreamsDeep) {
  const Data inner = Gzip(dir, Cat({Junk(5, 1), wave, Junk(3, 2)}));
  const Data zip = Zip(dir, inner, "in.gz", true);
  const Data outer = Gzip(dir, Cat({Junk(101, 3), zip}));
  const std::string path = dir.Write("file", Cat({Junk(33, 4), outer}));

  const Recorder deep = Search(path, &unpackers);
  ASSERT_EQ(deep.finds.size(), 1u);
  EXPECT_EQ(deep.finds[0].offset, 5);
  ExpectLayers(deep.finds[0].layers,
               {{33, "gzip", std::nullopt}, {101, "zip", "in.gz"}, {0, "gzip", std::nullopt}});

  // Each level deeper decodes one stream more; the wave needs all three.
  // The streams one level past the depth are listed as not searched (the
  // stored ZIP's raw bytes hold the gzip stream inside it too).
  for (int depth = 1; depth <= 3; ++depth) {
    DeepLimits limits;
    limits.depth = depth;
    const Recorder shallow = Search(path, &unpackers, limits);
    EXPECT_EQ(shallow.finds.size(), depth == 3 ? 1u : 0u) << depth;
    std::size_t decoded = 0;
    std::size_t tooDeep = 0;
    for (const SeenStream& stream : shallow.streams) {
      if (stream.end == StreamEnd::TooDeep) {
        ++tooDeep;
        EXPECT_EQ(stream.layers.size(), static_cast<std::size_t>(depth + 1)) << depth;
        EXPECT_EQ(stream.size, 0) << depth;
      } else {
        ++decoded;
        EXPECT_EQ(stream.end, StreamEnd::Complete) << depth;
      }
    }
    EXPECT_EQ(decoded, static_cast<std::size_t>(depth));
    EXPECT_EQ(tooDeep > 0, depth < 3) << depth;
  }
}

// Many waves across the engine's block edges and the decoders' blocks, the
// original method's finds inside finds among them: the decoded bytes give
// exactly the finds the same bytes give as a plain file, by both methods.
TEST_F(DeepSearchTest, DecodedBytesGiveTheFindsThePlainBytesGive) {
  Data payload = Junk(17, 1);
  for (std::uint32_t i = 0; i < 60; ++i) {
    payload.insert(payload.end(), wave.begin(), wave.end());
    const Data gap = Junk(1 + i * 997 % 9000, i + 2);
    payload.insert(payload.end(), gap.begin(), gap.end());
    if (i % 7 == 0) {
      const Data nested = testing::NestedAndOverlappingWaves();
      payload.insert(payload.end(), nested.begin(), nested.end());
    }
  }
  const std::string plainPath = dir.Write("plain", payload);
  const std::string deepPath = dir.Write("deep", Cat({Junk(3, 9), Gzip(dir, payload)}));
  for (const SearchMethod method : {SearchMethod::Original, SearchMethod::Alternate}) {
    const Recorder plain = Search(plainPath, nullptr, {}, method);
    const Recorder deep = Search(deepPath, &unpackers, {}, method);
    ASSERT_GT(plain.finds.size(), 60u);
    ASSERT_EQ(deep.finds.size(), plain.finds.size());
    for (std::size_t i = 0; i < plain.finds.size(); ++i) {
      EXPECT_EQ(deep.finds[i].offset, plain.finds[i].offset) << i;
      EXPECT_EQ(deep.finds[i].size, plain.finds[i].size) << i;
      EXPECT_EQ(deep.finds[i].end, plain.finds[i].end) << i;
      ExpectLayers(deep.finds[i].layers, {{3, "gzip", std::nullopt}});
    }
  }
}

// The copy of a find inside streams decodes the way to it again: byte for
// byte the wave, or nothing at all when the stream is gone or a stop comes.
TEST_F(DeepSearchTest, ExtractionDecodesTheWayAgainOrLeavesNothing) {
  const Data file = Cat({Junk(13, 1), Gzip(dir, Cat({Junk(3, 2), wave}))});
  const std::string path = dir.Write("file", file);
  const Recorder deep = Search(path, &unpackers);
  ASSERT_EQ(deep.finds.size(), 1u);
  const SeenFind& seen = deep.finds[0];
  const FindPlace place{1, seen.offset, SoundSpan{seen.format, seen.size}, seen.layers};
  ScanState state;
  ExtractChunkAt(state, path, place, LengthField::Unsigned, dir.Path("one.wav"), nullptr,
                 &unpackers);
  EXPECT_EQ(ReadAll(dir.Path("one.wav")), wave);

  const std::atomic<bool> stopped{true};
  EXPECT_THROW(ExtractChunkAt(state, path, place, LengthField::Unsigned, dir.Path("two.wav"),
                              &stopped, &unpackers),
               Interrupted);
  Data changed = file;
  changed[13] = 0;  // the gzip header's first byte
  dir.Write("file", changed);
  try {
    ExtractChunkAt(state, path, place, LengthField::Unsigned, dir.Path("two.wav"), nullptr,
                   &unpackers);
    ADD_FAILURE() << "copied from a stream that is gone";
  } catch (const IoError& error) {
    EXPECT_EQ(error.Code(), std::optional<int>(100));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("two.wav")));
}

struct DamageCase {
  const char* what;
  std::function<Data(const TempDir&, const Data&)> damaged;
  StreamEnd end;
  SoundEnd waveEnd;
};

class EachDamage : public DeepSearchTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(EachDamage, IsListedWithItsVerdictAndTheWaveBeforeItIsFound) {
  const DamageCase& c = GetParam();
  const Data payload = Cat({Junk(11, 1), wave, Junk(7, 2)});
  const std::string path = dir.Write("file", Cat({Junk(3, 3), c.damaged(dir, payload)}));
  const Recorder deep = Search(path, &unpackers);
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].end, c.end);
  ASSERT_EQ(deep.finds.size(), 1u);
  EXPECT_EQ(deep.finds[0].offset, 11);
  EXPECT_EQ(deep.finds[0].end, c.waveEnd);
}

/// bytes with the byte at (from the end when negative) at flipped.
Data Flipped(Data bytes, std::ptrdiff_t at) {
  bytes[static_cast<std::size_t>(at < 0 ? static_cast<std::ptrdiff_t>(bytes.size()) + at : at)] ^=
      0x01;
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, EachDamage,
    ::testing::Values(
        DamageCase{"gzip cut inside its data",
                   [](const TempDir& d, const Data& p) {
                     Data gz = Gzip(d, p);
                     gz.resize(gz.size() * 3 / 4);
                     return gz;
                   },
                   StreamEnd::Truncated, SoundEnd::Truncated},
        DamageCase{"gzip without its length",
                   [](const TempDir& d, const Data& p) {
                     Data gz = Gzip(d, p);
                     gz.resize(gz.size() - 2);
                     return gz;
                   },
                   StreamEnd::Truncated, SoundEnd::Exact},
        DamageCase{"gzip CRC-32",
                   [](const TempDir& d, const Data& p) { return Flipped(Gzip(d, p), -8); },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        DamageCase{"gzip length",
                   [](const TempDir& d, const Data& p) { return Flipped(Gzip(d, p), -4); },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        DamageCase{"zlib Adler-32 after more than the trial",
                   [](const TempDir&, const Data& p) {
                     return Flipped(Zlib(Cat({p, Junk(70000, 6)})), -1);
                   },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        // The local header's CRC-32 lies at offset 14.
        DamageCase{
            "ZIP entry CRC-32",
            [](const TempDir& d, const Data& p) { return Flipped(Zip(d, p, "w", false), 14); },
            StreamEnd::CheckMismatch, SoundEnd::Exact},
        DamageCase{"xz cut inside its data",
                   [](const TempDir& d, const Data& p) {
                     Data xz = ByTool(d, p, "xz -c in > out");
                     xz.resize(xz.size() * 3 / 4);
                     return xz;
                   },
                   StreamEnd::Truncated, SoundEnd::Truncated},
        // More than one block: zstd withholds a lone block whose frame's
        // checksum fails.
        DamageCase{"zstd checksum",
                   [](const TempDir& d, const Data& p) {
                     return Flipped(
                         ByTool(d, Cat({p, Junk(300000, 5)}), "zstd -q --check -c in > out"), -1);
                   },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        // A block decodes only whole: cut inside the third of 64 KiB,
        // after the wave.
        DamageCase{"lz4 cut inside its data",
                   [](const TempDir& d, const Data& p) {
                     Data lz4 = Lz4(d, Cat({p, Junk(200000, 5)}), "-B4");
                     lz4.resize(lz4.size() * 3 / 4);
                     return lz4;
                   },
                   StreamEnd::Truncated, SoundEnd::Exact},
        DamageCase{"lz4 content checksum",
                   [](const TempDir& d, const Data& p) { return Flipped(Lz4(d, p), -1); },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        // Two blocks of 64 KiB, each with its checksum: the second one's
        // lies before the end mark and the content checksum.
        DamageCase{"lz4 block checksum",
                   [](const TempDir& d, const Data& p) {
                     return Flipped(Lz4(d, Cat({p, Junk(70000, 5)}), "-B4 -BX"), -12);
                   },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        // The header of a frame of one byte more (its header checksum
        // right) on the blocks of this one.
        DamageCase{"lz4 content size",
                   [](const TempDir& d, const Data& p) {
                     const Data longer = Lz4(d, Cat({p, Junk(1, 5)}), "--content-size");
                     Data lz4 = Lz4(d, p, "--content-size");
                     std::copy_n(longer.begin(), 15, lz4.begin());
                     return lz4;
                   },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        DamageCase{"ZIP LZMA entry CRC-32",
                   [](const TempDir& d, const Data& p) { return Flipped(ZipLzma(d, p, "w"), 14); },
                   StreamEnd::CheckMismatch, SoundEnd::Exact},
        DamageCase{"lzma cut inside its data",
                   [](const TempDir& d, const Data& p) {
                     Data lzma = Lzma(d, p);
                     lzma.resize(lzma.size() * 3 / 4);
                     return lzma;
                   },
                   StreamEnd::Truncated, SoundEnd::Truncated},
        // No check value but the size the header gives, which liblzma
        // holds the data to: past the trial, a stream whose end marker
        // comes before or after that size is damaged there.
        DamageCase{"lzma shorter than its size",
                   [](const TempDir& d, const Data& p) {
                     const Data longer = Cat({p, Junk(70000, 6)});
                     return Lzma(d, longer, longer.size() + 1);
                   },
                   StreamEnd::Damaged, SoundEnd::Exact},
        DamageCase{"lzma longer than its size",
                   [](const TempDir& d, const Data& p) {
                     const Data longer = Cat({p, Junk(70000, 6)});
                     return Lzma(d, longer, longer.size() - 1);
                   },
                   StreamEnd::Damaged, SoundEnd::Exact},
        DamageCase{"ZIP entry cut",
                   [](const TempDir& d, const Data& p) {
                     Data zip = Zip(d, p, "w", false);
                     const std::uint32_t packed = zip[18] | zip[19] << 8 | zip[20] << 16;
                     zip.resize(30 + 1 + packed / 2);
                     return zip;
                   },
                   StreamEnd::Truncated, SoundEnd::Truncated}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(DeepSearchTest, AShortZlibStreamWithABadCheckIsNoStream) {
  const std::string path =
      dir.Write("file", Cat({Junk(3, 1), Flipped(Zlib(Cat({Junk(9, 2), wave})), -1)}));
  const Recorder deep = Search(path, &unpackers);
  EXPECT_TRUE(deep.streams.empty());
  EXPECT_TRUE(deep.finds.empty());
}

// Three levels of xz need three 16 MiB decoders at once, one a level: each
// level has memory of its own for the decoders of the streams inside it,
// so the innermost decodes whatever those around it hold, and an xz
// stream after them decodes too. A level with less memory than a decoder
// needs lists its streams as memory capped.
TEST_F(DeepSearchTest, ANestedStreamAlwaysGetsItsDecoder) {
  const Data inner = ByTool(dir, Cat({Junk(5, 1), wave}), "xz -c in > out");
  const Data twice = ByTool(dir, Cat({Junk(3, 2), inner}), "xz -c in > out");
  const Data thrice = ByTool(dir, Cat({Junk(2, 4), twice}), "xz -c in > out");
  const std::string path = dir.Write("file", Cat({thrice, Junk(7, 3), inner}));
  const Recorder deep = Search(path, &unpackers);
  ASSERT_EQ(deep.streams.size(), 4u);
  ExpectLayers(deep.streams[0].layers,
               {{0, "xz", std::nullopt}, {2, "xz", std::nullopt}, {3, "xz", std::nullopt}});
  for (const SeenStream& stream : deep.streams) EXPECT_EQ(stream.end, StreamEnd::Complete);
  ASSERT_EQ(deep.finds.size(), 2u);
  EXPECT_EQ(deep.finds[0].layers.size(), 3u);
  ExpectLayers(deep.finds[1].layers,
               {{static_cast<std::int64_t>(thrice.size()) + 7, "xz", std::nullopt}});

  DeepLimits scant;
  scant.decoderMemory = std::int64_t{8} << 20;
  const Recorder capped = Search(path, &unpackers, scant);
  // xz stores such small data as it is: the streams inside lie open in
  // the bytes of those around them, and are listed there.
  ASSERT_EQ(capped.streams.size(), 4u);
  for (const SeenStream& stream : capped.streams) {
    EXPECT_EQ(stream.end, StreamEnd::MemoryCapped);
    EXPECT_EQ(stream.layers.size(), 1u);
  }
  for (const SeenFind& find : capped.finds) EXPECT_TRUE(find.layers.empty());
}

// No library here reads deflate64 (method 9).
TEST_F(DeepSearchTest, ADeflate64EntryIsListedNotRead) {
  Data zip = Zip(dir, wave, "big.wav", false);
  zip[8] = 9;
  const std::string path = dir.Write("file", Cat({Junk(5, 1), zip}));
  const Recorder deep = Search(path, &unpackers);
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].end, StreamEnd::Unsupported);
  ExpectLayers(deep.streams[0].layers, {{5, "zip", "big.wav"}});
  EXPECT_TRUE(deep.finds.empty());
}

// An entry is read whatever its name, and one that cannot be read has its
// line with the reason: none is passed over without a word.
TEST_F(DeepSearchTest, AnEntryIsReadWhateverItsNameOrListedWithWhyNot) {
  struct Case {
    const char* what;
    std::function<void(Data&)> edit;  // of a deflated entry named "w"
    std::string member;
    std::optional<StreamEnd> refused;
  };
  const auto rename = [](const std::string& name) {
    return [name](Data& zip) {
      zip[26] = static_cast<std::uint8_t>(name.size());
      zip.erase(zip.begin() + 30);
      zip.insert(zip.begin() + 30, name.begin(), name.end());
    };
  };
  const auto zip64Sizes = [](Data& zip) { std::fill_n(zip.begin() + 18, 8, 0xFF); };
  for (const Case& c : {Case{"an empty name", rename(""), "", std::nullopt},
                        Case{"a NUL in its name", rename(std::string("a\0b", 3)),
                             std::string("a\0b", 3), std::nullopt},
                        Case{"control bytes", rename("\x1b[2J\r"), "\x1b[2J\r", std::nullopt},
                        Case{"sizes in a ZIP64 field it lacks", zip64Sizes, "w",
                             StreamEnd::BadZip64}}) {
    Data zip = Zip(dir, wave, "w", false);
    c.edit(zip);
    const std::string path = dir.Write("file", Cat({Junk(5, 1), zip}));
    const Recorder deep = Search(path, &unpackers);
    ASSERT_EQ(deep.streams.size(), 1u) << c.what;
    ExpectLayers(deep.streams[0].layers, {{5, "zip", c.member}});
    EXPECT_EQ(deep.streams[0].end, c.refused.value_or(StreamEnd::Complete)) << c.what;
    ASSERT_EQ(deep.finds.size(), c.refused ? 0u : 1u) << c.what;
    if (!c.refused) {
      ExpectLayers(deep.finds[0].layers, {{5, "zip", c.member}});
      EXPECT_EQ(deep.finds[0].size, static_cast<std::int64_t>(wave.size())) << c.what;
    }
  }
}

TEST_F(DeepSearchTest, AnEncryptedEntryIsListedNotRead) {
  std::filesystem::create_directories(dir.Path("z"));
  dir.Write("z/secret.wav", wave);
  Shell(dir, "cd z && zip -q -0 -P word ../enc.zip secret.wav");
  const std::string path = dir.Write("file", Cat({Junk(5, 1), ReadAll(dir.Path("enc.zip"))}));
  const Recorder deep = Search(path, &unpackers);
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].end, StreamEnd::Encrypted);
  ExpectLayers(deep.streams[0].layers, {{5, "zip", "secret.wav"}});
  EXPECT_TRUE(deep.finds.empty());
}

TEST_F(DeepSearchTest, AStreamNeedingMoreMemoryThanADecoderMayHaveIsListedNotRead) {
  // xz -9 asks for a 64 MiB dictionary whatever it holds.
  for (const char* tool : {"xz -9 -c in > out", "xz --format=lzma -9 -c in > out"}) {
    const std::string path = dir.Write("file", Cat({Junk(3, 1), ByTool(dir, wave, tool), wave}));
    const Recorder deep = Search(path, &unpackers);
    ASSERT_EQ(deep.streams.size(), 1u) << tool;
    EXPECT_EQ(deep.streams[0].end, StreamEnd::MemoryCapped) << tool;
    EXPECT_EQ(deep.streams[0].size, 0) << tool;
    ASSERT_EQ(deep.finds.size(), 1u) << tool;
    EXPECT_TRUE(deep.finds[0].layers.empty()) << "the wave after it, in the file";
  }
}

// A .lzma header has no magic: only one as the tools write it starts a
// stream, whatever the data after it.
TEST_F(DeepSearchTest, OnlyALzmaHeaderAsToolsWriteItStartsAStream) {
  struct Case {
    const char* what;
    std::size_t at;  // the first byte changed
    Data bytes;
    bool stream;
  };
  const Data payload = Cat({Junk(5, 1), wave});
  for (const Case& c : {Case{"as xz writes it", 0, {}, true},
                        Case{"a dictionary of 6 KiB", 1, {0x00, 0x18, 0x00, 0x00}, true},
                        Case{"a dictionary of 5000 bytes", 1, {0x88, 0x13, 0x00, 0x00}, false},
                        Case{"a dictionary of 2 KiB", 1, {0x00, 0x08, 0x00, 0x00}, false},
                        Case{"a dictionary of 3 GiB", 1, {0x00, 0x00, 0x00, 0xC0}, false},
                        Case{"a size of 0", 5, Data(8, 0x00), false},
                        Case{"a size of 1 TiB", 5, {0, 0, 0, 0, 0, 1, 0, 0}, false}}) {
    Data lzma = Lzma(dir, payload);
    std::copy(c.bytes.begin(), c.bytes.end(), lzma.begin() + static_cast<std::ptrdiff_t>(c.at));
    const std::string path = dir.Write("file", Cat({Junk(7, 2), lzma}));
    const Recorder deep = Search(path, &unpackers);
    EXPECT_EQ(deep.finds.size(), c.stream ? 1u : 0u) << c.what;
    if (c.stream && deep.finds.size() == 1) {
      ExpectLayers(deep.finds[0].layers, {{7, "lzma", std::nullopt}});
    }
  }
}

struct CapCase {
  const char* what;
  DeepLimits limits;
  std::int64_t decoded;  // what the first stream gives, to its cap
  StreamEnd first;       // its verdict
  StreamEnd second;      // the other stream's
};

class EachCap : public DeepSearchTest, public ::testing::WithParamInterface<CapCase> {};

// A stream of 8 MiB of zeros, a wave at its end, twice: what a zip bomb
// does in small. A cap ends each decode with its note; nothing past the cap
// is searched.
TEST_P(EachCap, EndsTheDecodeAtTheCapWithItsVerdict) {
  const CapCase& c = GetParam();
  const Data bomb = Gzip(dir, Cat({Data(8 << 20), wave}));
  const std::string path = dir.Write("file", Cat({bomb, Junk(5, 1), bomb}));
  const Recorder deep = Search(path, &unpackers, c.limits);
  EXPECT_TRUE(deep.finds.empty());
  ASSERT_EQ(deep.streams.size(), 2u);
  EXPECT_EQ(deep.streams[0].end, c.first);
  EXPECT_EQ(deep.streams[0].size, c.decoded);
  EXPECT_EQ(deep.streams[1].end, c.second);
  EXPECT_LE(deep.streams[0].size + deep.streams[1].size, c.limits.total);
}

DeepLimits Limits(std::int64_t stream, std::int64_t ratio, std::int64_t floor, std::int64_t total) {
  DeepLimits limits;
  limits.streamOutput = stream;
  limits.ratio = ratio;
  limits.ratioFloor = floor;
  limits.total = total;
  return limits;
}

INSTANTIATE_TEST_SUITE_P(
    Caps, EachCap,
    ::testing::Values(CapCase{"per stream", Limits(1 << 20, 1100, 64 << 20, 1 << 30), 1 << 20,
                              StreamEnd::Capped, StreamEnd::Capped},
                      // zeros deflate some 1000 to 1: past the floor, 10 to 1 ends it.
                      CapCase{"ratio", Limits(1 << 30, 10, 256 << 10, 1 << 30), 256 << 10,
                              StreamEnd::Capped, StreamEnd::Capped},
                      // The file is some 17 KB: 200 times it is below 5 MiB.
                      CapCase{"total", Limits(1 << 30, 1100, 64 << 20, 5 << 20), 5 << 20,
                              StreamEnd::TotalCapped, StreamEnd::TotalSpent}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DeepLimitsTest, TheTotalIsInProportionToTheInputWithAFloor) {
  struct Case {
    std::int64_t floor, perByte, input, total;
  };
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  for (const Case& c : {Case{1 << 30, 200, 0, 1 << 30}, Case{1 << 30, 200, 1 << 20, 1 << 30},
                        Case{1 << 30, 200, 6 << 20, std::int64_t{1200} << 20},
                        Case{1 << 30, 0, 6 << 20, 1 << 30},
                        Case{1 << 30, 200, kMost / 100, kMost}}) {
    DeepLimits limits;
    limits.total = c.floor;
    limits.totalPerInputByte = c.perByte;
    EXPECT_EQ(limits.TotalFor(c.input), c.total) << c.input << " bytes, " << c.perByte;
  }
}

/// gzip of count copies of inner, each of them gzip of size zeros: a bomb
/// of two levels, small, that would decode to count times size.
Data NestedBomb(const TempDir& dir, int count, std::size_t size) {
  const Data inner = Gzip(dir, Data(size));
  Data copies;
  for (int i = 0; i < count; ++i) copies.insert(copies.end(), inner.begin(), inner.end());
  return Gzip(dir, copies);
}

// The decoded bytes of all levels together are bounded: the stream in
// which the bound is met ends there, those around it too, and each stream
// met after it is listed as not read.
TEST_F(DeepSearchTest, ANestedBombEndsAtTheSearchsTotalWithItsVerdicts) {
  const Data bomb = NestedBomb(dir, 2000, 4 << 20);  // 8 GB from some 10 KB
  const std::string path = dir.Write("file", Cat({Junk(9, 1), bomb, wave}));
  DeepLimits limits;
  limits.total = 16 << 20;
  const Recorder deep = Search(path, &unpackers, limits);
  std::map<StreamEnd, int> ends;
  std::int64_t decoded = 0;
  for (const SeenStream& stream : deep.streams) {
    ++ends[stream.end];
    decoded += stream.size;
    if (stream.end == StreamEnd::TotalSpent) EXPECT_EQ(stream.size, 0);
  }
  ASSERT_FALSE(deep.streams.empty());
  EXPECT_EQ(deep.streams.back().layers.size(), 1u) << "the outer stream, reported last";
  EXPECT_EQ(deep.streams.back().end, StreamEnd::TotalCapped);
  // The inner stream that met it, and the outer one around it.
  EXPECT_EQ(ends[StreamEnd::TotalCapped], 2);
  EXPECT_GE(ends[StreamEnd::TotalSpent], 1);
  EXPECT_GE(ends[StreamEnd::Complete], 1) << "the inner streams before it";
  EXPECT_EQ(ends.size(), 3u);
  // Levels decode side by side, each a piece past what the other saw at
  // most: far from the 8 GB the bomb holds.
  EXPECT_LT(decoded, 2 * limits.total);
  ASSERT_EQ(deep.finds.size(), 1u) << "the wave after the bomb";
  EXPECT_TRUE(deep.finds[0].layers.empty());
}

/// A codec of its own for the test: "ZZZZ" starts a stream of zeros without
/// end, which sets the stop request once it has given stopAfter blocks
/// (never when 0).
class EndlessUnpacker final : public Unpacker {
 public:
  EndlessUnpacker(std::atomic<bool>& stop, int stopAfter) : stop_(stop), stopAfter_(stopAfter) {}
  std::vector<Signature> Signatures() const override { return {Signature{{'Z', 'Z', 'Z', 'Z'}}}; }
  std::unique_ptr<FoundStream> Find(ByteSource&, std::int64_t offset,
                                    DecoderMemory&) const override {
    return std::make_unique<ParsedStream>(offset, "endless", [this](ByteSource&) {
      return std::make_unique<Zeros>(stop_, stopAfter_);
    });
  }

 private:
  class Zeros final : public StreamDecoder {
   public:
    Zeros(std::atomic<bool>& stop, int stopAfter) : stop_(stop), stopAfter_(stopAfter) {}
    std::size_t Read(std::uint8_t* out, std::size_t count) override {
      std::memset(out, 0, count);
      if (++blocks_ == stopAfter_) stop_ = true;
      return count;
    }
    StreamEnd Ending() const override { return StreamEnd::Complete; }
    std::int64_t InputEnd() const override { return 4; }

   private:
    std::atomic<bool>& stop_;
    const int stopAfter_;
    int blocks_ = 0;
  };

  std::atomic<bool>& stop_;
  const int stopAfter_;
};

TEST_F(DeepSearchTest, AStopIsSeenInsideADecodeThatWouldNotEnd) {
  ScanState state;
  Unpackers endless;
  endless.push_back(std::make_unique<EndlessUnpacker>(state.StopRequested, 3));
  const std::string path = dir.Write("file", Cat({Junk(7, 1), testing::Bytes("ZZZZ"), wave}));
  // Caps far away: only the stop ends it.
  const Recorder deep = Search(path, &endless,
                               Limits(std::int64_t{1} << 50, std::int64_t{1} << 20,
                                      std::int64_t{1} << 50, std::int64_t{1} << 50),
                               SearchMethod::Original, &state);
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].end, StreamEnd::Stopped);
  EXPECT_TRUE(deep.finds.empty());  // the wave after the stream is never reached
}

TEST_F(DeepSearchTest, AStreamWithoutEndMeetsItsCap) {
  ScanState state;
  Unpackers endless;
  endless.push_back(std::make_unique<EndlessUnpacker>(state.StopRequested, 0));
  const std::string path = dir.Write("file", Cat({testing::Bytes("ZZZZ"), wave}));
  const Recorder deep = Search(path, &endless, Limits(3 << 20, 1 << 30, 3 << 20, 1 << 30),
                               SearchMethod::Original, &state);
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].end, StreamEnd::Capped);
  EXPECT_EQ(deep.streams[0].size, 3 << 20);
  // The search goes on after the stream (whose bytes end at its 4th byte).
  ASSERT_EQ(deep.finds.size(), 1u);
  EXPECT_EQ(deep.finds[0].offset, 4);
  EXPECT_TRUE(deep.finds[0].layers.empty());
}

/// A codec of its own for the test: "CPY!", a 32-bit little-endian length,
/// then that many bytes, which are its decoded bytes. It counts every byte
/// its decoders give.
class CountedUnpacker final : public Unpacker {
 public:
  explicit CountedUnpacker(std::atomic<std::int64_t>& decoded) : decoded_(decoded) {}
  std::vector<Signature> Signatures() const override { return {Signature{{'C', 'P', 'Y', '!'}}}; }
  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                    DecoderMemory&) const override {
    std::uint8_t length[4];
    if (source.ReadAt(offset + 4, length, 4) < 4) return nullptr;
    const std::int64_t size = Le32(length);
    return std::make_unique<ParsedStream>(offset, "copy", [this, offset, size](ByteSource& in) {
      return std::make_unique<Copy>(in, offset + 8, size, decoded_);
    });
  }

 private:
  class Copy final : public StreamDecoder {
   public:
    Copy(ByteSource& input, std::int64_t start, std::int64_t size,
         std::atomic<std::int64_t>& decoded)
        : input_(input), start_(start), size_(size), decoded_(decoded) {}
    std::size_t Read(std::uint8_t* out, std::size_t count) override {
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - at_));
      const std::size_t got = input_.ReadAt(start_ + at_, out, want);
      at_ += static_cast<std::int64_t>(got);
      decoded_ += static_cast<std::int64_t>(got);
      return got;
    }
    StreamEnd Ending() const override {
      return at_ == size_ ? StreamEnd::Complete : StreamEnd::Truncated;
    }
    std::int64_t InputEnd() const override { return start_ + at_; }

   private:
    ByteSource& input_;
    const std::int64_t start_;
    const std::int64_t size_;
    std::atomic<std::int64_t>& decoded_;
    std::int64_t at_ = 0;
  };

  std::atomic<std::int64_t>& decoded_;
};

/// A RIFF WAVE header that claims size bytes in all, then as many of them
/// as given (zeros).
Data RiffClaiming(std::uint32_t size, std::uint32_t given) {
  Data riff = testing::Bytes("RIFF....WAVEdata");  // "data": the first chunk's name
  Put32(riff.data() + 4, size - 8, false);
  riff.resize(given);
  return riff;
}

struct OnceCase {
  const char* what;
  std::uint32_t claimed;  // the wave's size as its header gives it
  std::uint32_t given;    // what the stream holds of it
  SoundEnd end;
};

class EachFindReach : public DeepSearchTest, public ::testing::WithParamInterface<OnceCase> {};

// Whether a find lies whole in the stream is known before it is delivered,
// yet the stream is decoded once: the bytes up to a find's end are kept
// until the walk comes by, in memory or, past the hold, on disk.
TEST_P(EachFindReach, DecodesTheStreamOnceWhereItCan) {
  const OnceCase& c = GetParam();
  const Data payload = Cat({Junk(1001, 1), RiffClaiming(c.claimed, c.given), Junk(3001, 2)});
  Data stream = Cat({testing::Bytes("CPY!...."), payload});
  Put32(stream.data() + 4, static_cast<std::uint32_t>(payload.size()), false);
  const std::string path = dir.Write("file", Cat({Junk(77, 3), stream, Junk(5, 4)}));
  std::atomic<std::int64_t> decoded = 0;
  Unpackers copy;
  copy.push_back(std::make_unique<CountedUnpacker>(decoded));

  const Recorder deep = Search(path, &copy);
  ASSERT_EQ(deep.finds.size(), 1u);
  EXPECT_EQ(deep.finds[0].offset, 1001);
  EXPECT_EQ(deep.finds[0].end, c.end);
  EXPECT_EQ(deep.finds[0].size, c.claimed);
  ASSERT_EQ(deep.streams.size(), 1u);
  EXPECT_EQ(deep.streams[0].size, static_cast<std::int64_t>(payload.size()));
  EXPECT_EQ(deep.streams[0].end, StreamEnd::Complete);
  EXPECT_EQ(decoded, static_cast<std::int64_t>(payload.size())) << "decoded once";
}

INSTANTIATE_TEST_SUITE_P(
    Reaches, EachFindReach,
    ::testing::Values(OnceCase{"whole", 1 << 20, 1 << 20, SoundEnd::Exact},
                      OnceCase{"cut by the stream's end", 4 << 20, 1 << 20, SoundEnd::Truncated},
                      OnceCase{"longer than what is held", 20 << 20, 20 << 20, SoundEnd::Exact}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

/// Notes how far the search said it was while it decoded its first stream.
class StreamProgress final : public SearchObserver {
 public:
  void Found(std::uint64_t) override {}
  void Pump() override {}
  void Progress(std::int64_t done, std::int64_t size, std::uint64_t streams) override {
    if (streams == 1) furthest = std::max(furthest, done);
    this->size = size;
  }
  std::int64_t furthest = 0;
  std::int64_t size = 0;
};

// A file that is one stream: its decoder's reading is how far the search
// is, not the file's first block, read before the stream was met.
TEST_F(DeepSearchTest, AStreamsDecodingMovesTheFilesProgressOn) {
  const std::string path = dir.Write("file", Cat({Junk(7, 1), Gzip(dir, Junk(6 << 20, 2))}));
  ScanState state;
  StreamProgress progress;
  Recorder recorder;
  const DeepSearch deep{unpackers, DeepLimits{}};
  SearchSounds(SearchMethod::Original, state, path, progress, recorder,
               MakeRecognizers(FormatSet::Only(SoundFormat::Wave)), &deep);
  ASSERT_EQ(recorder.streams.size(), 1u);
  EXPECT_GT(progress.furthest, progress.size * 3 / 4);
  EXPECT_LE(progress.furthest, progress.size);
}

// A recognizer may ask whether a stream reaches far past what is held, then
// less far, and read anywhere between: the one decoder goes forward only,
// and the stream is decoded once whatever is asked.
TEST_F(DeepSearchTest, AStreamsReachFarAheadIsAskedOfOneDecoderGoingForward) {
  constexpr std::int64_t kMiB = 1 << 20;
  const Data payload = Junk(40 << 20, 1);
  Data bytes = Cat({testing::Bytes("CPY!...."), payload});
  Put32(bytes.data() + 4, static_cast<std::uint32_t>(payload.size()), false);
  CheckedFile file;
  file.OpenExisting(dir.Write("file", bytes));
  const FileOrigin origin(file, static_cast<std::int64_t>(bytes.size()));
  const std::unique_ptr<ByteSource> input = origin.NewReader();
  std::atomic<std::int64_t> decoded = 0;
  DecoderMemory memory(DeepLimits{}.decoderMemory);
  const CountedUnpacker copy(decoded);
  const std::unique_ptr<FoundStream> found = copy.Find(*input, 0, memory);
  ASSERT_NE(found, nullptr);
  std::atomic<std::int64_t> spent = 0;
  const std::atomic<bool> stop = false;
  const DeepLimits limits;
  DecodedStream stream(*found, *input, limits, spent, memory, stop, {});
  const std::unique_ptr<ByteSource> reader = stream.NewReader();

  for (const std::int64_t limit : {30 * kMiB, 25 * kMiB, 35 * kMiB, 20 * kMiB}) {
    EXPECT_EQ(stream.SizeUpTo(limit), limit);
    std::uint8_t bytes[3] = {};
    ASSERT_EQ(reader->ReadAt(limit - 1, bytes, 3), 3u);
    EXPECT_EQ(Data(bytes, bytes + 3), Data(payload.begin() + limit - 1, payload.begin() + limit + 2));
  }
  EXPECT_EQ(stream.SizeUpTo(50 * kMiB), 40 * kMiB);
  EXPECT_EQ(decoded, 40 * kMiB) << "decoded from the start again";
  const StreamMeasure measure = stream.Finish();
  EXPECT_EQ(measure.size, 40 * kMiB);
  EXPECT_EQ(measure.end, StreamEnd::Complete);
  EXPECT_EQ(measure.inputEnd, static_cast<std::int64_t>(bytes.size()));
}

}  // namespace
}  // namespace tolvane
