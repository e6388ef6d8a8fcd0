// The stream formats (FLAC, Ogg, MPEG audio): sounds made by real encoders,
// placed between random bytes, back to back, cut short and damaged, and
// hand-built streams that lie about their lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>

#include "formats/format_recognizers.h"
#include "formats/stream_crc.h"
#include "support/memory_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::MemoryBytes;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

struct Find {
  std::int64_t offset;
  SoundFormat format;
  std::int64_t size;
  SoundEnd end;
  bool operator==(const Find&) const = default;
};

void PrintTo(const Find& find, std::ostream* out) {
  *out << FormatName(find.format) << " at " << find.offset << ", " << find.size << " bytes"
       << (find.end == SoundEnd::Truncated ? " (truncated)" : "");
}

std::vector<std::unique_ptr<SoundRecognizer>> StreamRecognizers() {
  std::vector<std::unique_ptr<SoundRecognizer>> all;
  all.push_back(MakeFlacRecognizer());
  all.push_back(MakeOggRecognizer());
  all.push_back(MakeMp3Recognizer());
  return all;
}

bool Matches(const Data& data, std::size_t pos, const Signature& signature) {
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t byte = pos + i < data.size() ? data[pos + i] : 0;
    if ((byte & signature.mask[i]) != signature.bytes[i]) return false;
  }
  return true;
}

/// Every sound of the stream formats in data, asked for at every position
/// a signature matches, as the engine asks: a position inside a find of
/// the same format is not asked again.
std::vector<Find> FindAll(const Data& data) {
  MemoryBytes source(data);
  std::vector<Find> finds;
  for (const auto& recognizer : StreamRecognizers()) {
    const auto signatures = recognizer->Signatures();
    std::int64_t end = 0;
    for (std::size_t pos = 0; pos < data.size(); ++pos) {
      if (static_cast<std::int64_t>(pos) < end ||
          std::none_of(signatures.begin(), signatures.end(),
                       [&](const Signature& s) { return Matches(data, pos, s); })) {
        continue;
      }
      if (const auto extent = recognizer->Recognize(source, static_cast<std::int64_t>(pos))) {
        EXPECT_GT(extent->size, 0);
        finds.push_back(
            {static_cast<std::int64_t>(pos), recognizer->Format(), extent->size, extent->end});
        end = static_cast<std::int64_t>(pos) + extent->size;
      }
    }
  }
  std::sort(finds.begin(), finds.end(),
            [](const Find& a, const Find& b) { return a.offset < b.offset; });
  return finds;
}

std::optional<SoundExtent> RecognizeAt(const SoundRecognizer& recognizer, const Data& data,
                                       std::int64_t offset) {
  MemoryBytes source(data);
  return recognizer.Recognize(source, offset);
}

Data RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Data bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

/// A sound as an encoder writes it, made from a tone sox writes.
struct Encoding {
  const char* name;
  SoundFormat format;
  const char* codec;
  std::vector<std::string> toneOptions;  // rate, channels for sox
  std::string program;
  std::vector<std::string> args;  // IN and OUT stand for the files
  std::size_t trailingTags = 0;   // bytes of tags after the last frame
  // Whether two files of it back to back are one stream: chained Ogg, and
  // MPEG frames without a tag that says where the first file ends.
  bool backToBackJoin = false;
};

void PrintTo(const Encoding& encoding, std::ostream* out) { *out << encoding.name; }

std::vector<Encoding> Encodings() {
  const std::vector<std::string> stereo{"-r", "44100", "-c", "2", "-b", "16"};
  const std::vector<std::string> mono16k{"-r", "16000", "-c", "1", "-b", "16"};
  return {
      {"flac", SoundFormat::Flac, "flac", stereo, "flac", {"-s", "-f", "-o", "OUT", "IN"}},
      {"flac_mono_16k",
       SoundFormat::Flac,
       "flac",
       mono16k,
       "flac",
       {"-s", "-f", "--blocksize=1152", "-o", "OUT", "IN"}},
      {"vorbis", SoundFormat::Ogg, "vorbis", stereo, "oggenc", {"-Q", "-o", "OUT", "IN"}, 0, true},
      {"opus", SoundFormat::Ogg, "opus", stereo, "opusenc", {"--quiet", "IN", "OUT"}, 0, true},
      {"speex", SoundFormat::Ogg, "speex", mono16k, "speexenc", {"IN", "OUT"}, 0, true},
      {"ogg_flac",
       SoundFormat::Ogg,
       "flac",
       stereo,
       "flac",
       {"-s", "-f", "--ogg", "-o", "OUT", "IN"},
       0,
       true},
      {"mp3_cbr", SoundFormat::Mp3, "layer 3", stereo, "lame", {"--quiet", "IN", "OUT"}},
      {"mp3_vbr", SoundFormat::Mp3, "layer 3", stereo, "lame", {"--quiet", "-V", "2", "IN", "OUT"}},
      // Its frames are too small for LAME's Info tag.
      {"mp3_mpeg2_untagged",
       SoundFormat::Mp3,
       "layer 3",
       mono16k,
       "lame",
       {"--quiet", "-b", "32", "IN", "OUT"},
       0,
       true},
      {"mp3_tagged",
       SoundFormat::Mp3,
       "layer 3",
       stereo,
       "lame",
       {"--quiet", "--add-id3v2", "--tt", "Title", "--ta", "Artist", "IN", "OUT"},
       128},
  };
}

/// The encoder's file for the encoding, made once per test program.
const Data& Encoded(const Encoding& encoding) {
  static std::map<std::string, Data> made;
  if (const auto it = made.find(encoding.name); it != made.end()) return it->second;
  TempDir dir;
  const std::string in = dir.Path("tone.wav");
  const std::string out = dir.Path("sound");
  std::vector<std::string> soxArgs{"-n"};
  soxArgs.insert(soxArgs.end(), encoding.toneOptions.begin(), encoding.toneOptions.end());
  soxArgs.insert(soxArgs.end(), {in, "synth", "0.7", "sine", "440", "sine", "550", "gain", "-6"});
  if (const auto sox = testing::RunProgram("sox", soxArgs); sox.status != 0) {
    throw std::runtime_error("sox failed: " + sox.err);
  }
  std::vector<std::string> args = encoding.args;
  for (auto& arg : args) arg = arg == "IN" ? in : arg == "OUT" ? out : arg;
  if (const auto run = testing::RunProgram(encoding.program, args); run.status != 0) {
    throw std::runtime_error(encoding.program + " failed: " + run.err);
  }
  return made[encoding.name] = testing::ReadAll(out);
}

class EncodedSound : public ::testing::TestWithParam<Encoding> {
 protected:
  const Data& Sound() const { return Encoded(GetParam()); }
  Find Whole(std::int64_t offset) const {
    return {offset, GetParam().format, static_cast<std::int64_t>(Sound().size()), SoundEnd::Exact};
  }
};

TEST_P(EncodedSound, AtAnOddOffsetBetweenRandomBytesIsFoundWithTheEncodersSize) {
  const Data data = Cat({RandomBytes(1001, 1), Sound(), RandomBytes(777, 2)});
  EXPECT_EQ(FindAll(data), std::vector<Find>{Whole(1001)});

  const auto recognizers = StreamRecognizers();
  const auto recognizer = std::find_if(recognizers.begin(), recognizers.end(), [](const auto& r) {
    return r->Format() == GetParam().format;
  });
  const auto extent = RecognizeAt(**recognizer, data, 1001);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->codec, GetParam().codec);
  EXPECT_EQ(extent->notes, std::vector<std::string>{});
}

TEST_P(EncodedSound, BackToBackAreTwoSoundsOrOneJoinedStream) {
  const auto size = static_cast<std::int64_t>(Sound().size());
  const Data data = Cat({RandomBytes(13, 3), Sound(), Sound(), RandomBytes(5, 4)});
  const std::vector<Find> expected =
      GetParam().backToBackJoin
          ? std::vector<Find>{{13, GetParam().format, 2 * size, SoundEnd::Exact}}
          : std::vector<Find>{Whole(13), Whole(13 + size)};
  EXPECT_EQ(FindAll(data), expected);
}

TEST_P(EncodedSound, CutShortIsTruncatedAndHoldsWhatIsThere) {
  // Inside a frame or page about halfway, and one byte short of the last one.
  const std::size_t audioEnd = Sound().size() - GetParam().trailingTags;
  for (const std::size_t kept : {Sound().size() / 2 + 7, audioEnd - 1}) {
    SCOPED_TRACE(kept);
    const Data data = Cat({RandomBytes(3, 5), Data(Sound().begin(), Sound().begin() + kept)});
    EXPECT_EQ(FindAll(data),
              (std::vector<Find>{
                  {3, GetParam().format, static_cast<std::int64_t>(kept), SoundEnd::Truncated}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncodedSound, ::testing::ValuesIn(Encodings()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvane
