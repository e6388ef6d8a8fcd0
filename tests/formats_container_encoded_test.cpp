// The chunked and header formats' recognizers over what real encoders
// write (sox, and libsndfile for RF64), placed inside other bytes.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/recognizers.h"
#include "support/recognizer_check.h"
#include "support/sound_check.h"
#include "support/temp_dir.h"

namespace tolvane::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Reads the encoded file into memory before returning, so the bytes outlive the file. The archive
// test relies on this: it encodes every sound into one shared directory, where a later sound may
// overwrite an earlier one.
ByteVector Sox(const TempDir& dir, const std::vector<std::string>& options, int rate = 11025,
               int channels = 1) {
  return ReadAll(SoxTone(dir, "tone", options, rate, channels, "0.05"));
}

/// A tone libsndfile writes in format: for what sox cannot write, or not well.
ByteVector SndfileTone(const TempDir& dir, int format) {
  const std::string path = dir.Path("tone");
  // The zeroed fields beyond the three set below are left to libsndfile, which fills them in when
  // it opens the file for writing.
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = format;
  // The deleter closes the handle if anything below throws. With a null handle it does not run, so
  // a failed open needs no cleanup.
  std::unique_ptr<SNDFILE, decltype(&sf_close)> file(sf_open(path.c_str(), SFM_WRITE, &info),
                                                     &sf_close);
  // A failed open leaves no handle to ask, so the null argument makes libsndfile report the error
  // of its last failed open.
  if (!file) throw std::runtime_error("libsndfile: " + std::string(sf_strerror(nullptr)));
  std::vector<short> samples(401);
  // A ramp that wraps below 20000, so each value fits a 16-bit sample: index 206 gives 19982 and
  // index 207 gives 20079 % 20000 = 79.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(i * 97 % 20000);
  sf_write_short(file.get(), samples.data(), static_cast<sf_count_t>(samples.size()));
  // The file must be closed before ReadAll, or its header would still lack the final sizes.
  // release() gives up ownership first, so the deleter does not close the handle a second time.
  sf_close(file.release());  // writes the final sizes
  return ReadAll(path);
}

// Overwrites the leading bytes and leaves the length alone, so a BW64 sound is the RF64 one with
// another tag. The tag must not be longer than the bytes.
ByteVector Retagged(ByteVector bytes, const std::string& tag) {
  std::copy(tag.begin(), tag.end(), bytes.begin());
  return bytes;
}

// One row of the encoder table: how to make the sound and what its recognizer must say of it.
struct Encoded {
  const char* name;
  SoundFormat format;
  // Called inside each test's loop, so building the table runs no encoder and a failing encoder is
  // reported under that row's trace.
  std::function<ByteVector(const TempDir&)> make;
  // Compared with the extent's codec as it stands. Empty means that the recognizer must name none,
  // as for plain AIFF but not AIFF-C.
  std::string codec = "";
  /// What a copy cut inside its last bytes claims short of the whole:
  /// a voc's last data block ends before its 1-byte terminator.
  std::int64_t cutClaimsLess = 0;
};

// The helpers below return closures, so a row holds a recipe and not bytes. Each test calls this
// anew and encodes its sounds again.
std::vector<Encoded> EncodedSounds() {
  using F = SoundFormat;
  auto sox = [](std::vector<std::string> options, int rate = 11025, int channels = 1) {
    // Captures by copy, because the closure is called long after the options, rate and channels of
    // this call are gone.
    return [=](const TempDir& dir) { return Sox(dir, options, rate, channels); };
  };
  auto sndfile = [](int format) {
    return [=](const TempDir& dir) { return SndfileTone(dir, format); };
  };
  // Kept in a variable because two rows use it: RF64 as written, and BW64 through Retagged.
  auto rf64 = sndfile(SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  return {
      {"wave 16-bit", F::Wave, sox({"-t", "wavpcm", "-b", "16"}, 22050, 2)},
      {"wave extensible", F::Wave, sox({"-t", "wav", "-b", "24"}, 48000, 3)},
      {"wave 8-bit", F::Wave, sox({"-t", "wavpcm", "-b", "8"}, 8000)},
      {"rifx", F::Rifx, sox({"-t", "wav", "-B", "-b", "16"})},
      {"rf64", F::Rf64, rf64},
      {"bw64", F::Bw64, [rf64](const TempDir& dir) { return Retagged(rf64(dir), "BW64"); }},
      {"w64", F::W64, sox({"-t", "w64", "-b", "16"}, 44100, 2)},
      {"aiff", F::Aiff, sox({"-t", "aiff", "-b", "16"})},
      {"aifc", F::Aiff, sox({"-t", "aifc", "-b", "16"}), "aifc"},
      {"aifc mu-law", F::Aiff, sox({"-t", "aifc", "-e", "u-law"}, 8000), "aifc"},
      {"au mu-law", F::Au, sox({"-t", "au", "-e", "u-law"}, 8000)},
      {"au 16-bit", F::Au, sox({"-t", "au", "-b", "16"}, 22050, 2)},
      {"voc 8-bit", F::Voc, sox({"-t", "voc", "-b", "8"}, 8000), "", 1},
      {"voc 8-bit stereo", F::Voc, sox({"-t", "voc", "-b", "8"}, 22050, 2), "", 1},
      // sox writes a 16-bit block's length 8 bytes short.
      {"voc 16-bit", F::Voc, sndfile(SF_FORMAT_VOC | SF_FORMAT_PCM_16), "", 1},
      {"caf", F::Caf, sox({"-t", "caf", "-b", "16"})},
      {"caf float", F::Caf, sox({"-t", "caf", "-e", "float", "-b", "32"}, 48000, 2)},
  };
}

// Takes the low eight bits of each draw. The generator is passed by reference, so successive calls
// continue one sequence, and the fixed seeds of the tests give the same bytes on each run.
ByteVector RandomBytes(std::mt19937& random, std::size_t count) {
  ByteVector bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(EncodedContainersTest, EachSoundAtAnOddOffsetEndsExactlyWhereItsFileDoes) {
  std::mt19937 random(1001);
  for (const Encoded& encoded : EncodedSounds()) {
    SCOPED_TRACE(encoded.name);
    const TempDir dir;
    const ByteVector sound = encoded.make(dir);
    const auto recognizer = RecognizerOf(encoded.format);
    const ByteVector before = RandomBytes(random, 1001);
    // Bytes follow the sound, so a recognizer that took the end of the source for the end of the
    // sound would report 777 bytes too many.
    MemoryBytes source(Cat({before, sound, RandomBytes(random, 777)}));
    const auto offset = static_cast<std::int64_t>(before.size());
    // The recognizer is asked only where its signature matches, so a sound that fails here would
    // never reach Recognize() in a scan.
    ASSERT_TRUE(SignatureMatches(*recognizer, Cat({before, sound}), before.size()));
    const auto extent = recognizer->Recognize(source, offset);
    // Must hold before the extent is read below. A failure leaves the whole test, so later rows go
    // unchecked.
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->size, static_cast<std::int64_t>(sound.size()));
    EXPECT_EQ(extent->end, SoundEnd::Exact);
    EXPECT_EQ(extent->codec, encoded.codec);
    EXPECT_EQ(extent->notes, std::vector<std::string>{});
  }
}

TEST(EncodedContainersTest, ASoundCutShortIsTruncatedWithTheSizeItClaims) {
  std::mt19937 random(1002);
  for (const Encoded& encoded : EncodedSounds()) {
    SCOPED_TRACE(encoded.name);
    const TempDir dir;
    ByteVector sound = encoded.make(dir);
    const auto whole = static_cast<std::int64_t>(sound.size());
    // Seven bytes reach past a voc's terminator into its last data block, so the cut is seen
    // inside a block and not merely as a missing terminator.
    sound.resize(sound.size() - 7);
    const ByteVector before = RandomBytes(random, 333);
    // Nothing follows the cut sound. With other bytes behind it the claimed size could fit the
    // source, and the cut would not show.
    MemoryBytes source(Cat({before, sound}));
    const auto extent =
        RecognizerOf(encoded.format)->Recognize(source, static_cast<std::int64_t>(before.size()));
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->end, SoundEnd::Truncated);
    // Most headers claim the whole file. A voc is walked block by block, and its last block still
    // claims six bytes that are gone, so the walk ends at whole - 1, just before the lost
    // terminator.
    EXPECT_EQ(extent->size, whole - encoded.cutClaimsLess);
  }
}

// Every sound twice, once among random bytes at an odd offset and once
// right after another sound; every position where a signature matches is
// handed to its recognizer, as the engine does: the finds are exactly the
// sounds placed, each with its whole size.
TEST(EncodedContainersTest, AnArchiveOfEverySoundGivesExactlyItsSounds) {
  // Offset, format name and size, compared together, so a right sound at a wrong place or size is
  // a failure too.
  std::mt19937 random(1003);
  using Find = std::tuple<std::int64_t, std::string_view, std::int64_t>;
  std::vector<Find> placed;
  ByteVector archive = RandomBytes(random, 13);
  const TempDir dir;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Encoded& encoded : EncodedSounds()) {
      const ByteVector sound = encoded.make(dir);
      placed.emplace_back(archive.size(), FormatName(encoded.format), sound.size());
      archive.insert(archive.end(), sound.begin(), sound.end());
      if (pass == 0) {
        // From 1 to 199 bytes, never none, so in the first pass no sound touches the next. The
        // second pass adds no gaps, so a size one byte too long would reach into the following
        // sound.
        const ByteVector gap = RandomBytes(random, 2 * (random() % 100) + 1);
        archive.insert(archive.end(), gap.begin(), gap.end());
      }
    }
  }
  // Gives the last sound bytes behind it as well, so its end cannot be taken from the end of the
  // archive.
  const ByteVector tail = RandomBytes(random, 55);
  archive.insert(archive.end(), tail.begin(), tail.end());

  std::vector<Find> found;
  MemoryBytes source(archive);
  const auto recognizers = MakeRecognizers(ContainerFormats());
  // Offsets form the outer loop so that finds come in archive order, the order of placed. The scan
  // does not jump over a sound it has found, so a false find inside one becomes an extra entry.
  for (std::size_t offset = 0; offset < archive.size(); ++offset) {
    for (const auto& recognizer : recognizers) {
      if (!SignatureMatches(*recognizer, archive, offset)) continue;
      const auto extent = recognizer->Recognize(source, static_cast<std::int64_t>(offset));
      // A tag that turns up by chance in random bytes or sample data may match a signature; it
      // does no harm as long as Recognize() refuses it.
      if (!extent) continue;
      found.emplace_back(offset, FormatName(recognizer->Format()), extent->size);
      EXPECT_EQ(extent->end, SoundEnd::Exact) << offset;
    }
  }
  EXPECT_EQ(found, placed);
}

}  // namespace
}  // namespace tolvane::testing
