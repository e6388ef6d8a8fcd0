// The engine's search for sounds by recognizers: the prefilter against a
// plain compare, and the walk's rules (block edges, nesting, jumps, stops).
#include "engine/search_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/byte_window.h"
#include "engine/signature_scan.h"
#include "engine/walk_signatures.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::RandomBytes;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

Signature Sig(const char (&text)[5]) {
  Signature signature;
  std::memcpy(signature.bytes.data(), text, 4);
  return signature;
}

/// The signatures of the sound formats, the frame sync's loose mask among them.
std::vector<Signature> SoundSignatures() {
  std::vector<Signature> all;
  for (const char* text :
       {"RIFF", "RIFX", "RF64", "BW64", "riff", "FORM", ".snd", "Crea", "caff", "fLaC", "OggS"}) {
    Signature signature;
    std::memcpy(signature.bytes.data(), text, 4);
    all.push_back(signature);
  }
  all.push_back({{'I', 'D', '3', 0}, {0xFF, 0xFF, 0xFF, 0}});
  all.push_back({{0xFF, 0xE0, 0, 0}, {0xFF, 0xE0, 0, 0}});
  all.push_back({{0xFF, 0xFA, 0, 0}, {0xFF, 0xFE, 0, 0}});  // one MPEG version and layer
  // One that refuses values its mask lets through: third bytes 0xF0 and
  // up, fourth bytes whose low two bits are 10.
  Signature refusing{{0xFF, 0xF2, 0, 0}, {0xFF, 0xFE, 0, 0}};
  refusing.refusedThird[3] = 0xFFFF'0000'0000'0000;
  for (unsigned value = 2; value < 256; value += 4) {
    refusing.refusedFourth[value / 64] |= std::uint64_t{1} << value % 64;
  }
  all.push_back(refusing);
  // As many more as a scan tells apart, so that every slot of its compare
  // is used: tags of two bytes, some with a loose third.
  std::mt19937 random(99);
  while (all.size() < SignatureScan::kMaxSignatures) {
    Signature more{{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                    static_cast<std::uint8_t>(random()), 0},
                   {0xFF, 0xFF, static_cast<std::uint8_t>(all.size() % 2 == 0 ? 0xFF : 0xF0), 0}};
    all.push_back(more);
  }
  return all;
}

/// Every (position, signatures) the plain compare finds.
std::vector<std::pair<std::size_t, SignatureBits>> PlainMatches(
    const std::vector<Signature>& signatures, const Data& data, std::size_t positions) {
  std::vector<std::pair<std::size_t, SignatureBits>> matches;
  for (std::size_t i = 0; i < positions; ++i) {
    SignatureBits bits = 0;
    for (std::size_t s = 0; s < signatures.size(); ++s) {
      const Signature& signature = signatures[s];
      bool all = true;
      for (std::size_t k = 0; k < 4; ++k) {
        all = all && (data[i + k] & signature.mask[k]) == (signature.bytes[k] & signature.mask[k]);
      }
      const auto refused = [&](const Signature::ByteSet& set, std::uint8_t value) {
        return (set[value / 64] >> (value % 64) & 1) != 0;
      };
      all = all && !refused(signature.refusedThird, data[i + 2]) &&
            !refused(signature.refusedFourth, data[i + 3]);
      if (all) bits |= SignatureBits{1} << s;
    }
    if (bits != 0) matches.emplace_back(i, bits);
  }
  return matches;
}

class SignatureScanPaths : public ::testing::TestWithParam<SignatureScan::Vectors> {};

TEST_P(SignatureScanPaths, FindWhatThePlainCompareFindsAtEveryPosition) {
  // Every slot of the compare used, and one signature past its first
  // vector; inputs long enough that the prefilter's stretches end before
  // the data does.
  for (const std::size_t count : {std::size_t{17}, SignatureScan::kMaxSignatures}) {
    std::vector<Signature> signatures = SoundSignatures();
    signatures.resize(count);
    const SignatureScan scan(signatures, GetParam());
    for (unsigned seed = 1; seed <= 20; ++seed) {
      Data data = RandomBytes(3000 + seed * 397, seed);
      // Plant signatures everywhere, the first and the last positions and
      // vector edges included.
      std::mt19937 random(seed);
      for (std::size_t at :
           {std::size_t{0}, std::size_t{31}, std::size_t{63}, std::size_t{64}, data.size() - 4,
            static_cast<std::size_t>(random() % (data.size() - 4))}) {
        const Signature& signature = signatures[random() % signatures.size()];
        for (std::size_t k = 0; k < 4; ++k) {
          data[at + k] = static_cast<std::uint8_t>((signature.bytes[k] & signature.mask[k]) |
                                                   (data[at + k] & ~signature.mask[k]));
        }
      }
      const std::size_t positions = data.size() - 3;
      // Collected in batches as small as one match, and all at once.
      for (const std::size_t most : {std::size_t{1}, std::size_t{3}, positions}) {
        std::vector<std::pair<std::size_t, SignatureBits>> found;
        std::vector<SignatureScan::Match> batch;
        for (std::size_t from = 0; from < positions;) {
          batch.clear();
          const std::size_t looked =
              from + scan.Collect(data.data() + from, positions - from, batch, most);
          for (const SignatureScan::Match& match : batch)
            found.emplace_back(from + match.position, match.signatures);
          ASSERT_GT(looked, from);
          from = looked;
        }
        EXPECT_EQ(found, PlainMatches(signatures, data, positions))
            << count << " signatures, seed " << seed << ", most " << most;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVectorPath, SignatureScanPaths,
                         ::testing::Values(SignatureScan::Vectors::Widest,
                                           SignatureScan::Vectors::Avx2,
                                           SignatureScan::Vectors::None));

TEST(SignatureScan, RefusesMoreSignaturesThanItTellsApart) {
  EXPECT_THROW(SignatureScan(std::vector<Signature>(SignatureScan::kMaxSignatures + 1)),
               std::invalid_argument);
}

/// A toy format: its tag, then a 4-byte big-endian size that counts the 8
/// header bytes. A size past the end of the source is a truncated sound;
/// 0xFFFFFFFF is unknown, and ends at the next find.
class SizedRecognizer final : public SoundRecognizer {
 public:
  SizedRecognizer(SoundFormat format, const char (&tag)[5]) : format_(format), tag_(Sig(tag)) {}
  SoundFormat Format() const override { return format_; }
  std::vector<Signature> Signatures() const override { return {tag_}; }
  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::uint8_t header[8];
    if (source.ReadAt(offset, header, 8) < 8) return std::nullopt;
    if (std::memcmp(header, tag_.bytes.data(), 4) != 0) return std::nullopt;
    const std::int64_t size =
        std::int64_t{header[4]} << 24 | header[5] << 16 | header[6] << 8 | header[7];
    if (size < 8) return std::nullopt;
    SoundExtent extent;
    if (size == 0xFFFFFFFF) {
      extent.size = source.Size() - offset;
      extent.end = SoundEnd::ToEnd;
      extent.endsAtNextFind = true;
      return extent;
    }
    extent.size = size;
    if (offset + size > source.Size()) extent.end = SoundEnd::Truncated;
    return extent;
  }

 private:
  SoundFormat format_;
  Signature tag_;
};

/// Sounds whose tag "LLLL" lies 100 bytes after their start, where
/// "HEAD" and a big-endian size stand (as a ProTracker module's tag lies
/// in its header).
class LeadRecognizer final : public SoundRecognizer {
 public:
  static constexpr std::int64_t kLead = 100;
  SoundFormat Format() const override { return SoundFormat::Mp3; }
  std::vector<Signature> Signatures() const override { return {Sig("LLLL")}; }
  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::uint8_t header[8];
    if (source.ReadAt(offset - kLead, header, 8) < 8 || std::memcmp(header, "HEAD", 4) != 0) {
      return std::nullopt;
    }
    SoundExtent extent;
    extent.size = std::int64_t{header[4]} << 24 | header[5] << 16 | header[6] << 8 | header[7];
    extent.lead = kLead;
    return extent;
  }
};

// A walk tells its plug-ins apart by bits: more of them, or more
// signatures than its prefilter compares at once, are refused outright.
TEST(WalkSignaturesTest, RefusesMorePlugInsThanAWalkTellsApart) {
  const auto recognizers = [](std::size_t count) {
    Recognizers made;
    for (std::size_t i = 0; i < count; ++i) {
      made.push_back(std::make_unique<SizedRecognizer>(SoundFormat::Wave, "SIZD"));
    }
    return made;
  };
  EXPECT_NO_THROW(WalkSignatures(recognizers(SignatureScan::kMaxSignatures), nullptr));
  EXPECT_THROW(WalkSignatures(recognizers(SignatureScan::kMaxSignatures + 1), nullptr),
               std::invalid_argument);
}

Data Sound(const char (&tag)[5], std::uint32_t size, std::uint8_t fill = 0x11) {
  Data sound(size, fill);
  std::memcpy(sound.data(), tag, 4);
  for (int k = 0; k < 4; ++k) sound[4 + k] = static_cast<std::uint8_t>(size >> (24 - 8 * k));
  return sound;
}

void Put(Data& data, std::size_t at, const Data& sound) {
  std::copy(sound.begin(),
            sound.begin() + static_cast<std::ptrdiff_t>(std::min(sound.size(), data.size() - at)),
            data.begin() + static_cast<std::ptrdiff_t>(at));
}

struct Delivered {
  std::int64_t offset;
  SoundFormat format;
  std::int64_t size;
  SoundEnd end;
  bool operator==(const Delivered&) const = default;
};

class CollectingSounds final : public FindSink {
 public:
  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t) override { return finds.size() + 1; }
  bool Keep(std::uint64_t, const Find& find) override {
    EXPECT_NE(find.extent, nullptr);
    finds.push_back({find.offset, find.format, find.extent->size, find.extent->end});
    return finds.size() < wanted;
  }
  std::vector<Delivered> finds;
  std::size_t wanted = SIZE_MAX;
};

struct Walk {
  SearchMethod method;
  std::size_t wanted = SIZE_MAX;
};

std::vector<Delivered> SearchData(const Data& data, Walk walk = {SearchMethod::Original}) {
  const TempDir dir;
  Recognizers recognizers;
  recognizers.push_back(std::make_unique<SizedRecognizer>(SoundFormat::Wave, "WWWW"));
  recognizers.push_back(std::make_unique<SizedRecognizer>(SoundFormat::Ogg, "OOOO"));
  recognizers.push_back(std::make_unique<LeadRecognizer>());
  ScanState state;
  testing::RecordingObserver observer(state);
  CollectingSounds sink;
  sink.wanted = walk.wanted;
  SearchSounds(walk.method, state, dir.Write("input", data), observer, sink, recognizers);
  EXPECT_FALSE(state.SourceFile.IsOpen());
  return sink.finds;
}

TEST(SearchSounds, FindsEachSoundWithItsExtentAcrossReadEdges) {
  Data data = RandomBytes(3 * ByteWindow::kBlock, 7);
  // Random bytes hold neither tag; sounds across the first read's edge and
  // at the very end, one truncated.
  const std::size_t edge = ByteWindow::kBlock - 2;
  Put(data, 101, Sound("WWWW", 40));
  Put(data, edge, Sound("OOOO", 300));
  Put(data, data.size() - 20, Sound("WWWW", 64));
  EXPECT_EQ(SearchData(data),
            (std::vector<Delivered>{
                {101, SoundFormat::Wave, 40, SoundEnd::Exact},
                {static_cast<std::int64_t>(edge), SoundFormat::Ogg, 300, SoundEnd::Exact},
                {static_cast<std::int64_t>(data.size() - 20), SoundFormat::Wave, 64,
                 SoundEnd::Truncated}}));
}

TEST(SearchSounds, NestingStreamsAndJumpsFollowTheMethod) {
  // A wave holding a wave and a stream; the stream repeats its own tag
  // inside (as Ogg pages do), which is not a sound of its own.
  Data data(2000, 0);
  Put(data, 10, Sound("WWWW", 1000));
  Put(data, 50, Sound("WWWW", 100));
  Put(data, 200, Sound("OOOO", 400));
  Put(data, 300, Sound("OOOO", 50));
  Put(data, 1500, Sound("WWWW", 20));
  const std::vector<Delivered> original = SearchData(data, {SearchMethod::Original});
  EXPECT_EQ(original, (std::vector<Delivered>{{10, SoundFormat::Wave, 1000, SoundEnd::Exact},
                                              {50, SoundFormat::Wave, 100, SoundEnd::Exact},
                                              {200, SoundFormat::Ogg, 400, SoundEnd::Exact},
                                              {1500, SoundFormat::Wave, 20, SoundEnd::Exact}}));
  EXPECT_EQ(SearchData(data, {SearchMethod::Alternate}),
            (std::vector<Delivered>{{10, SoundFormat::Wave, 1000, SoundEnd::Exact},
                                    {1500, SoundFormat::Wave, 20, SoundEnd::Exact}}));
  // A sink that wants no more ends the search at once.
  EXPECT_EQ(SearchData(data, {SearchMethod::Original, 2}).size(), 2u);
}

TEST(SearchSounds, AJumpPastTheReadGoesOnAfterIt) {
  Data data(4 * ByteWindow::kBlock, 0);
  Put(data, 5, Sound("WWWW", static_cast<std::uint32_t>(2 * ByteWindow::kBlock)));
  Put(data, 1000, Sound("WWWW", 16));  // inside: passed over by the jump
  Put(data, 2 * ByteWindow::kBlock + 5, Sound("OOOO", 16));
  EXPECT_EQ(
      SearchData(data, {SearchMethod::Alternate}),
      (std::vector<Delivered>{{5, SoundFormat::Wave,
                               2 * static_cast<std::int64_t>(ByteWindow::kBlock), SoundEnd::Exact},
                              {2 * static_cast<std::int64_t>(ByteWindow::kBlock) + 5,
                               SoundFormat::Ogg, 16, SoundEnd::Exact}}));
}

TEST(SearchSounds, ASoundOfUnknownSizeEndsWhereTheNextFindStarts) {
  Data data(3000, 0);
  const Data unknown = {'O', 'O', 'O', 'O', 0xFF, 0xFF, 0xFF, 0xFF};
  Put(data, 100, unknown);
  Put(data, 700, Sound("WWWW", 50));
  Put(data, 710, Sound("WWWW", 20));  // inside the wave: the alternate walk jumps over it
  Put(data, 2000, unknown);
  for (const SearchMethod method : {SearchMethod::Original, SearchMethod::Alternate}) {
    SCOPED_TRACE(method == SearchMethod::Original ? "original" : "alternate");
    std::vector<Delivered> expected = {{100, SoundFormat::Ogg, 600, SoundEnd::ToEnd},
                                       {700, SoundFormat::Wave, 50, SoundEnd::Exact},
                                       {2000, SoundFormat::Ogg, 1000, SoundEnd::ToEnd}};
    if (method == SearchMethod::Original)
      expected.insert(expected.begin() + 2, {710, SoundFormat::Wave, 20, SoundEnd::Exact});
    EXPECT_EQ(SearchData(data, {method}), expected);
    // A sink that wants one find gets it bounded all the same.
    EXPECT_EQ(SearchData(data, {method, 1}),
              (std::vector<Delivered>{{100, SoundFormat::Ogg, 600, SoundEnd::ToEnd}}));
  }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

Data LeadSound(std::uint32_t size) {
  Data sound(size, 0x22);
  std::memcpy(sound.data(), "HEAD", 4);
  for (int k = 0; k < 4; ++k) sound[4 + k] = static_cast<std::uint8_t>(size >> (24 - 8 * k));
  std::memcpy(sound.data() + LeadRecognizer::kLead, "LLLL", 4);
  return sound;
}

// A sound whose tag lies inside it starts where its header does, also when
// the header lies in the read before its tag's; one whose header lies inside
// the find before it is none, by either method.
TEST(SearchSounds, ASoundWhoseTagLiesInsideItStartsBeforeTheTag) {
  Data data = RandomBytes(3 * ByteWindow::kBlock, 11);
  const auto block = static_cast<std::int64_t>(ByteWindow::kBlock);
  Put(data, 0, Data(8, 0));  // no sound starts before the file
  Put(data, 7, LeadSound(150));
  Put(data, 1000, Sound("WWWW", 500));
  Put(data, 1100, LeadSound(200));  // its header inside the wave
  Put(data, ByteWindow::kBlock - 60, LeadSound(300));  // its tag in the next read
  Put(data, 2 * ByteWindow::kBlock, Sound("OOOO", 16));
  const std::vector<Delivered> expected{{7, SoundFormat::Mp3, 150, SoundEnd::Exact},
                                        {1000, SoundFormat::Wave, 500, SoundEnd::Exact},
                                        {block - 60, SoundFormat::Mp3, 300, SoundEnd::Exact},
                                        {2 * block, SoundFormat::Ogg, 16, SoundEnd::Exact}};
  EXPECT_EQ(SearchData(data, {SearchMethod::Original}), expected);
  EXPECT_EQ(SearchData(data, {SearchMethod::Alternate}), expected);
}

}  // namespace
}  // namespace tolvane
