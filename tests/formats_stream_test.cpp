// The stream formats (FLAC, Ogg, MPEG audio): sounds made by real encoders,
// placed between random bytes, back to back, cut short and damaged, and
// hand-built streams that lie about their lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <span>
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
using testing::RandomBytes;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

// What the tests compare a find by. The codec and notes of an extent are left out, so tests that
// care about those call RecognizeAt() instead.
struct Find {
  std::int64_t offset;
  SoundFormat format;
  std::int64_t size;
  SoundEnd end;
  bool operator==(const Find&) const = default;
};

// GoogleTest finds this overload by argument lookup and prints a failed comparison with it, so a
// mismatch reads as format, offset and size rather than raw bytes.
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

// Tests the four bytes from pos against the signature. Bytes past the end of data count as 0, so
// the last three positions can be asked too without reading outside the vector.
bool Matches(const Data& data, std::size_t pos, const Signature& signature) {
  std::uint8_t bytes[4] = {};
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = pos + i < data.size() ? data[pos + i] : 0;
  return signature.Matches(bytes);
}

/// Every sound of the stream formats in data, asked for at every position
/// a signature matches, as the engine asks: a position inside a find of
/// the same format is not asked again. Where one is found, the quick look
/// the engine's reading threads take first lets it through, whatever
/// window of the bytes from there they hold.
std::vector<Find> FindAll(const Data& data) {
  MemoryBytes source(data);
  std::vector<Find> finds;
  for (const auto& recognizer : StreamRecognizers()) {
    const auto signatures = recognizer->Signatures();
    // Starts again at 0 for each recognizer: a find hides later positions only from its own
    // format, so a false find of another format inside a sound would still show up in the result.
    std::int64_t end = 0;
    for (std::size_t pos = 0; pos < data.size(); ++pos) {
      if (static_cast<std::int64_t>(pos) < end ||
          std::none_of(signatures.begin(), signatures.end(),
                       [&](const Signature& s) { return Matches(data, pos, s); })) {
        continue;
      }
      if (const auto extent = recognizer->Recognize(source, static_cast<std::int64_t>(pos))) {
        // A find of no bytes would leave end at pos and hide nothing, so sizes must be positive.
        EXPECT_GT(extent->size, 0);
        const std::span<const std::uint8_t> there = std::span(data).subspan(pos);
        // The windows stand for reads that stop early. MayStart() must not refuse a real sound
        // because it sees only 4 bytes of it; near the end of data the window shrinks to what is
        // left.
        for (const std::size_t held : {std::size_t{4}, std::size_t{100}, std::size_t{1000}}) {
          EXPECT_TRUE(recognizer->MayStart(there.first(std::min(held, there.size()))))
              << FormatName(recognizer->Format()) << " at " << pos << ", " << held << " held";
        }
        EXPECT_TRUE(recognizer->MayStart(there))
            << FormatName(recognizer->Format()) << " at " << pos;
        finds.push_back(
            {static_cast<std::int64_t>(pos), recognizer->Format(), extent->size, extent->end});
        end = static_cast<std::int64_t>(pos) + extent->size;
      }
    }
  }
  // The finds come grouped by recognizer, so they are put in order of offset before a test
  // compares them with its list.
  std::sort(finds.begin(), finds.end(),
            [](const Find& a, const Find& b) { return a.offset < b.offset; });
  return finds;
}

// Asks one recognizer at one offset, with no signature check and no MayStart() before it.
// Recognize() therefore has to refuse bad headers by itself in the tests that use this.
std::optional<SoundExtent> RecognizeAt(const SoundRecognizer& recognizer, const Data& data,
                                       std::int64_t offset) {
  MemoryBytes source(data);
  return recognizer.Recognize(source, offset);
}

/// A sound as an encoder writes it, made from a tone sox writes.
struct Encoding {
  // Also the key of the cache in Encoded() and the suffix of the GoogleTest name, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  SoundFormat format;
  const char* codec;
  std::vector<std::string> tone;     // rate, channels and bits for sox
  std::vector<std::string> command;  // IN and OUT stand for the files
  std::size_t trailingTags = 0;      // bytes of tags after the last frame
  // Whether two files of it back to back are one stream: chained Ogg, and
  // MPEG frames without a tag that says where the first file ends.
  bool backToBackJoin = false;
  // Whether STREAMINFO's sample count is set to 0 (unknown), as an
  // encoder writing to a pipe leaves it.
  bool unknownSampleCount = false;
};

void PrintTo(const Encoding& encoding, std::ostream* out) { *out << encoding.name; }

// The values after the command are trailingTags, backToBackJoin and unknownSampleCount, in that
// order. The 128 of mp3_tags is the fixed size of the ID3v1 tag that lame adds at the end, beside
// the ID3v2 tag in front.
std::vector<Encoding> Encodings() {
  const std::vector<std::string> stereo{"-r", "44100", "-c", "2", "-b", "16"};
  const std::vector<std::string> mono{"-r", "16000", "-c", "1", "-b", "16"};
  const SoundFormat flac = SoundFormat::Flac;
  const SoundFormat ogg = SoundFormat::Ogg;
  const SoundFormat mp3 = SoundFormat::Mp3;
  return {
      {"flac", flac, "flac", stereo, {"flac", "-o", "OUT", "IN"}},
      {"flac_mono_16k", flac, "flac", mono, {"flac", "--blocksize=1152", "-o", "OUT", "IN"}},
      {"flac_unknown_length", flac, "flac", stereo, {"flac", "-o", "OUT", "IN"}, 0, false, true},
      {"vorbis", ogg, "vorbis", stereo, {"oggenc", "-o", "OUT", "IN"}, 0, true},
      {"opus", ogg, "opus", stereo, {"opusenc", "IN", "OUT"}, 0, true},
      {"speex", ogg, "speex", mono, {"speexenc", "IN", "OUT"}, 0, true},
      {"ogg_flac", ogg, "flac", stereo, {"flac", "--ogg", "-o", "OUT", "IN"}, 0, true},
      {"mp3_cbr", mp3, "layer 3", stereo, {"lame", "IN", "OUT"}},
      {"mp3_vbr", mp3, "layer 3", stereo, {"lame", "-V", "2", "IN", "OUT"}},
      // Its frames are too small for LAME's Info tag.
      {"mp3_mpeg2_untagged", mp3, "layer 3", mono, {"lame", "-b", "32", "IN", "OUT"}, 0, true},
      {"mp3_tags", mp3, "layer 3", stereo, {"lame", "--add-id3v2", "--tt", "T", "IN", "OUT"}, 128},
      {"mp2", mp3, "layer 2", stereo, {"twolame", "IN", "OUT"}, 0, true},
  };
}

/// The encoder's file for the encoding, made once per test program.
const Data& Encoded(const Encoding& encoding) {
  // Inserting into a std::map leaves its other elements where they are, so references handed out
  // earlier stay valid while more encodings are made.
  static std::map<std::string, Data> made;
  if (const auto it = made.find(encoding.name); it != made.end()) return it->second;
  TempDir dir;
  const std::string in = dir.Path("tone.wav");
  const std::string out = dir.Path("sound");
  std::vector<std::string> soxArgs{"-n"};
  soxArgs.insert(soxArgs.end(), encoding.tone.begin(), encoding.tone.end());
  // With -n sox reads no input and makes the sound itself: 0.7 seconds of sine tones, which is
  // 30870 samples per channel at 44.1 kHz and 11200 at 16 kHz.
  soxArgs.insert(soxArgs.end(), {in, "synth", "0.7", "sine", "440", "sine", "550", "gain", "-6"});
  if (const auto sox = testing::RunProgram("sox", soxArgs); sox.status != 0) {
    throw std::runtime_error("sox failed: " + sox.err);
  }
  // The first word of the command is the program; the rest are its arguments. Only an argument
  // that is exactly IN or OUT is replaced, not one that merely contains it.
  std::vector<std::string> args(encoding.command.begin() + 1, encoding.command.end());
  for (auto& arg : args) arg = arg == "IN" ? in : arg == "OUT" ? out : arg;
  if (const auto run = testing::RunProgram(encoding.command[0], args); run.status != 0) {
    throw std::runtime_error(encoding.command[0] + " failed: " + run.err);
  }
  Data file = testing::ReadAll(out);
  // STREAMINFO's body starts at byte 8, after the 4-byte marker and the 4-byte block header. The
  // count is the low half of body byte 13 and bytes 14 to 17, or 4 + 32 bits. The high half of
  // byte 13 belongs to the sample size and must stay. No checksum covers these bytes, so nothing
  // else needs to change.
  if (encoding.unknownSampleCount) {
    // The count's 36 bits end STREAMINFO's eighteenth byte.
    file[8 + 13] &= 0xF0;
    std::fill(file.begin() + 8 + 14, file.begin() + 8 + 18, 0);
  }
  // Stored only once every step has worked: a failing tool throws before this, and the next test
  // that needs the sound tries again.
  return made[encoding.name] = std::move(file);
}

// Runs each test once per entry of Encodings(). The encoder runs when a test first asks for
// Sound(), not when the tests are registered.
class EncodedSound : public ::testing::TestWithParam<Encoding> {
 protected:
  const Data& Sound() const { return Encoded(GetParam()); }
  // The find expected when the whole encoded file, tags included, lies at offset.
  Find Whole(std::int64_t offset) const {
    return {offset, GetParam().format, static_cast<std::int64_t>(Sound().size()), SoundEnd::Exact};
  }
};

// The expected list has one entry, so this also checks that the random bytes around the sound, and
// the sound's own inside, give no further finds in any of the three formats.
TEST_P(EncodedSound, AtAnOddOffsetBetweenRandomBytesIsFoundWithTheEncodersSize) {
  const Data data = Cat({RandomBytes(1001, 1), Sound(), RandomBytes(777, 2)});
  EXPECT_EQ(FindAll(data), std::vector<Find>{Whole(1001)});

  const auto recognizers = StreamRecognizers();
  const auto recognizer = std::find_if(recognizers.begin(), recognizers.end(), [](const auto& r) {
    return r->Format() == GetParam().format;
  });
  // Asked again directly because Find carries neither codec nor notes. An undamaged sound must
  // give no notes.
  const auto extent = RecognizeAt(**recognizer, data, 1001);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->codec, GetParam().codec);
  EXPECT_EQ(extent->notes, std::vector<std::string>{});
}

TEST_P(EncodedSound, BackToBackAreTwoSoundsOrOneJoinedStream) {
  const auto size = static_cast<std::int64_t>(Sound().size());
  const Data data = Cat({RandomBytes(13, 3), Sound(), Sound(), RandomBytes(5, 4)});
  // A joined stream is one find of twice the size. Otherwise the second find must start on the
  // very byte where the first one ends, at 13 + size, with no gap or overlap.
  const std::vector<Find> expected =
      GetParam().backToBackJoin
          ? std::vector<Find>{{13, GetParam().format, 2 * size, SoundEnd::Exact}}
          : std::vector<Find>{Whole(13), Whole(13 + size)};
  EXPECT_EQ(FindAll(data), expected);
}

TEST_P(EncodedSound, CutShortIsTruncatedAndHoldsWhatIsThere) {
  // Inside a frame or page about halfway, and one byte short of the last one.
  const std::size_t audioEnd = Sound().size() - GetParam().trailingTags;
  // The second cut is counted from the end of the audio, not of the file. For mp3_tags it falls
  // 129 bytes before the end of the file, inside the last frame; a cut within the tag would leave
  // whole audio, which is not Truncated.
  for (const std::size_t kept : {Sound().size() / 2 + 7, audioEnd - 1}) {
    SCOPED_TRACE(kept);
    // Nothing follows the cut sound: Truncated is for a sound that runs into the end of the
    // source, and bytes after it would make this a different case.
    const Data data = Cat({RandomBytes(3, 5), Data(Sound().begin(), Sound().begin() + kept)});
    EXPECT_EQ(FindAll(data),
              (std::vector<Find>{
                  {3, GetParam().format, static_cast<std::int64_t>(kept), SoundEnd::Truncated}}));
  }
}

// Damage may leave no find, a shorter one or several, so the only demands are those that hold for
// any input: a find ends within the source, and the checks inside FindAll() pass.
TEST_P(EncodedSound, DamagedAnywhereEachFindStaysInsideTheSource) {
  // A fixed seed, so that a failing round comes back when the test is run again.
  std::mt19937 random(13);
  for (int round = 0; round < 200; ++round) {
    Data data = Cat({RandomBytes(11, 14), Sound(), RandomBytes(11, 15)});
    // Cuts the data to somewhere between half and all of its length, so that damage and truncation
    // meet in one input.
    data.resize(std::uniform_int_distribution<std::size_t>(data.size() / 2, data.size())(random));
    for (int flip = 0; flip < 3; ++flip) {
      // The mask is 1 to 255, never 0, so each flip really changes the byte it hits.
      data[std::uniform_int_distribution<std::size_t>(0, data.size() - 1)(random)] ^=
          static_cast<std::uint8_t>(1 + random() % 255);
    }
    for (const Find& find : FindAll(data)) {
      EXPECT_LE(find.offset + find.size, static_cast<std::int64_t>(data.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncodedSound, ::testing::ValuesIn(Encodings()),
                         [](const auto& info) { return std::string(info.param.name); });

// The name must be one of those in Encodings(), as the search result is used without a check.
// Returns a copy because the list is gone when the function returns.
Encoding EncodingNamed(std::string_view name) {
  const auto all = Encodings();
  return *std::find_if(all.begin(), all.end(), [&](const Encoding& e) { return e.name == name; });
}

/// Where each page of an Ogg file starts, from the lengths its headers give.
std::vector<std::size_t> OggPageStarts(const Data& file) {
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < file.size();) {
    starts.push_back(pos);
    // Byte 26 of a page header counts the segments, and one length byte for each follows the 27
    // fixed bytes. A 300-byte body has lengths 255 and 45, so its page takes 27 + 2 + 300 = 329
    // bytes. The file must be well formed, as no length is checked against its end.
    const std::size_t segments = file[pos + 26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) size += file[pos + 27 + i];
    pos += size;
  }
  return starts;
}

TEST(OggFind, APageWithAWrongCrcEndsTheFindBeforeIt) {
  const Data& file = Encoded(EncodingNamed("vorbis"));
  const auto starts = OggPageStarts(file);
  // With three pages or more, page 2 is not the last one, so the three cases below differ.
  ASSERT_GE(starts.size(), 3u);
  // The damaged page's number (from 1), and where the find then ends.
  const std::vector<std::pair<std::size_t, std::optional<std::size_t>>> cases{
      {1, std::nullopt}, {2, starts[1]}, {starts.size(), starts.back()}};
  for (const auto& [page, end] : cases) {
    SCOPED_TRACE(page);
    Data damaged = Cat({RandomBytes(9, 6), file});
    // Pages count from 1 and starts from 0, so starts[page] is where the page after the damaged
    // one begins. The last page ends with the file instead.
    const std::size_t pageEnd = page < starts.size() ? starts[page] : file.size();
    // The page's last byte is changed and its header is not, so the lengths still lead to the next
    // page and only the CRC gives the damage away.
    damaged[9 + pageEnd - 1] ^= 0x20;
    const auto extent = RecognizeAt(*MakeOggRecognizer(), damaged, 9);
    ASSERT_EQ(extent.has_value(), end.has_value());
    // With its first page damaged the stream has no page to hold, so there is no find at all.
    if (!end) continue;
    EXPECT_EQ(extent->size, static_cast<std::int64_t>(*end));
    EXPECT_EQ(extent->end, SoundEnd::Exact);
    ASSERT_FALSE(extent->notes.empty());
    // The note counts bytes from the start of the sound: the 9 random bytes in front are not in
    // it. Only the first note is compared, since others may follow about how the stream ended.
    EXPECT_EQ(extent->notes.front(), "page " + std::to_string(page) + " at byte " +
                                         std::to_string(starts[page - 1]) + ": CRC mismatch");
  }
}

/// Where each frame of a FLAC file starts, as flac's own analysis says.
std::vector<std::size_t> FlacFrameStarts(const Data& file) {
  TempDir dir;
  const std::string flac = dir.Write("sound.flac", file);
  // With -a flac writes a text listing of the frames instead of audio, which gives the test frame
  // positions that do not come from the recognizer under test.
  const auto run = testing::RunProgram("flac", {"-s", "-a", "-o", dir.Path("frames"), flac});
  if (run.status != 0) throw std::runtime_error("flac -a failed: " + run.err);
  const auto text = testing::ReadAll(dir.Path("frames"));
  std::vector<std::size_t> starts;
  const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
  for (std::size_t at = all.find("\toffset="); at != std::string_view::npos;
       at = all.find("\toffset=", at + 1)) {
    // The number follows the 8 characters of the search text. Twelve characters are more than it
    // needs, and std::stoul stops at the first one that is not a digit.
    starts.push_back(std::stoul(std::string(all.substr(at + 8, 12))));
  }
  return starts;
}

TEST(FlacFind, ADamagedFrameEndsTheFindBeforeIt) {
  const Data& file = Encoded(EncodingNamed("flac"));
  const auto starts = FlacFrameStarts(file);
  // At least four frames keep frame index 2 apart from the last one, so both a middle and a final
  // frame are damaged.
  ASSERT_GE(starts.size(), 4u);
  for (const std::size_t frame : {std::size_t{2}, starts.size() - 1}) {
    SCOPED_TRACE(frame);
    const std::size_t frameEnd = frame + 1 < starts.size() ? starts[frame + 1] : file.size();
    // One byte in the frame header, one in the middle of the audio and the last byte of the CRC-16
    // that closes the frame. Wherever the damage lies, the find must end at the same place.
    for (const std::size_t damagedAt :
         {starts[frame] + 3, (starts[frame] + frameEnd) / 2, frameEnd - 1}) {
      Data damaged = Cat({RandomBytes(5, 7), file, RandomBytes(100, 8)});
      damaged[5 + damagedAt] ^= 0x01;
      const auto extent = RecognizeAt(*MakeFlacRecognizer(), damaged, 5);
      ASSERT_TRUE(extent);
      EXPECT_EQ(extent->size, static_cast<std::int64_t>(starts[frame]));
      // The find ends on a frame boundary with bytes still following in the source, so it is Exact
      // and the note alone tells of the damage.
      EXPECT_EQ(extent->end, SoundEnd::Exact);
      ASSERT_EQ(extent->notes.size(), 1u);
      // frame counts from 0 and the note from 1, so index 2 reads "frame 3". Only this beginning
      // is compared; the text after it is left open.
      const std::string said =
          "frame " + std::to_string(frame + 1) + " at byte " + std::to_string(starts[frame]);
      EXPECT_EQ(extent->notes.front().substr(0, said.size()), said);
    }
  }
}

TEST(Mp3Find, TagsBeforeAndAfterTheFramesBelongToIt) {
  const Data& file = Encoded(EncodingNamed("mp3_tags"));
  // Checks that lame did write both tags; without them the sizes expected below would prove
  // nothing about tags.
  ASSERT_EQ(std::string(file.begin(), file.begin() + 3), "ID3");
  ASSERT_EQ(std::string(file.end() - 128, file.end() - 125), "TAG");
  const Data data = Cat({RandomBytes(3, 9), file, RandomBytes(3, 10)});
  EXPECT_EQ(FindAll(data),
            (std::vector<Find>{
                {3, SoundFormat::Mp3, static_cast<std::int64_t>(file.size()), SoundEnd::Exact}}));
  // Cut inside its ID3v1 tag, the sound is whole without it.
  const Data cut(file.begin(), file.end() - 1);
  // The 127 bytes left of the tag are not counted, and as the last frame is complete the end is
  // still Exact.
  EXPECT_EQ(FindAll(cut),
            (std::vector<Find>{{0, SoundFormat::Mp3, static_cast<std::int64_t>(file.size()) - 128,
                                SoundEnd::Exact}}));
}

TEST(Mp3Find, RandomBytesHoldNoSound) {
  // Every frame sync of 16 MiB is asked, as the engine asks.
  const Data data = RandomBytes(16 << 20, 11);
  EXPECT_EQ(FindAll(data), std::vector<Find>{});
  // The quick look alone rules out nearly every chance frame sync, so that
  // few reach Recognize().
  const auto mp3 = MakeMp3Recognizer();
  const auto signatures = mp3->Signatures();
  int syncs = 0;
  int passed = 0;
  // Stops where four bytes remain, so Matches() adds no zeros here and each sync counted is made
  // of random bytes alone.
  for (std::size_t pos = 0; pos + 4 <= data.size(); ++pos) {
    if (std::any_of(signatures.begin(), signatures.end(),
                    [&](const Signature& s) { return Matches(data, pos, s); })) {
      ++syncs;
      passed += mp3->MayStart(std::span(data).subspan(pos)) ? 1 : 0;
    }
  }
  // Keeps the next check meaningful: with few syncs, a small number passed would say little about
  // the quick look.
  EXPECT_GT(syncs, 1000);
  // Fewer than one sync in twenty may pass. FindAll() calls MayStart() only where Recognize()
  // found a sound, so a quick look that lets everything through would be noticed only here.
  EXPECT_LT(passed, syncs / 20) << passed << " of " << syncs;
}

/// A run of hand-built Ogg pages: count pages of the flags and body, of
/// one serial or (newSerials) each of its own from serial on.
struct OggRun {
  std::uint8_t flags;
  std::uint32_t serial;
  int count = 1;
  bool newSerials = false;
  Data body = {};
};

// Bits of the page header's flag byte: the first and the last page of a logical stream. Bit 0x01,
// used below, marks a page that continues a packet.
constexpr std::uint8_t kBos = 0x02;
constexpr std::uint8_t kEos = 0x04;

// Builds one valid page, with granule position and page number left at 0. The body may have up to
// 65024 bytes, as the segment count is a single byte and can be no more than 255.
Data OggPage(std::uint8_t flags, std::uint32_t serial, const Data& body) {
  // A packet's lengths are 255 for each full segment and then one below 255 that ends it: 300
  // bytes give 255, 45, and 510 give 255, 255, 0.
  Data lacing(body.size() / 255, 255);
  lacing.push_back(static_cast<std::uint8_t>(body.size() % 255));
  // An empty body gets no segments, not one of length 0, so such a page is just its 27 header
  // bytes.
  if (body.empty()) lacing.clear();
  Data page = Cat({Bytes("OggS"),
                   {0, flags},
                   Data(8, 0),
                   testing::Le32(static_cast<std::int32_t>(serial)),
                   Data(8, 0),
                   {static_cast<std::uint8_t>(lacing.size())},
                   lacing,
                   body});
  // The CRC is taken while its own field, bytes 22 to 25, is still zero, as Ogg defines it, and is
  // then stored there low byte first. Any change to the page after this makes it invalid.
  const std::uint32_t crc = OggCrc(0, page);
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return page;
}

struct OggCase {
  const char* name;
  std::vector<OggRun> runs;
  std::size_t taken;  // how many pages the find holds; 0: no find
  SoundEnd end;
  std::vector<std::string> notes;
  const char* codec = "";
};

TEST(OggFind, StreamsEndWhereTheirPagesSay) {
  // The hex escape ends before the v, which is no hex digit, so this is the byte 1 followed by six
  // letters.
  const Data vorbis = Bytes("\x01vorbis");
  const Data opus = Bytes("OpusHead");
  // The beginning pages of streams that run together must come before their other pages, so a
  // beginning page later on ends the find unless all streams have ended, which is chaining. The
  // codec is that of the first stream: opus in the chained case, though vorbis follows. The
  // million-page cases check that long runs of 27-byte pages are walked and that the number of
  // open streams has a limit.
  const std::vector<OggCase> cases{
      {"multiplexed",
       {{kBos, 1, 1, false, vorbis}, {kBos, 2}, {0, 1}, {0, 2}, {kEos, 1}, {kEos, 2}},
       6,
       SoundEnd::Exact,
       {},
       "vorbis"},
      {"chained",
       {{kBos, 1, 1, false, opus}, {kEos, 1}, {kBos, 2, 1, false, vorbis}, {kEos, 2}},
       4,
       SoundEnd::Exact,
       {},
       "opus"},
      {"a stream of one page",
       {{kBos | kEos, 1, 1, false, vorbis}},
       1,
       SoundEnd::Exact,
       {},
       "vorbis"},
      {"a new stream while one runs",
       {{kBos, 1}, {0, 1}, {kBos, 2}, {kEos, 1}},
       2,
       SoundEnd::Exact,
       {"no end-of-stream page: ends after page 2"}},
      {"a page of no stream here",
       {{kBos, 1}, {0, 1}, {0, 9}, {kEos, 1}},
       2,
       SoundEnd::Exact,
       {"no end-of-stream page: ends after page 2"}},
      {"a page after the end", {{kBos, 1}, {kEos, 1}, {0, 1}}, 2, SoundEnd::Exact, {}},
      {"a continued beginning page", {{kBos | 0x01, 1}, {kEos, 1}}, 0, SoundEnd::Exact, {}},
      {"the source ends before the end page", {{kBos, 1}, {0, 1, 3}}, 4, SoundEnd::Truncated, {}},
      {"a million empty pages",
       {{kBos, 1}, {0, 1, 1000000}, {kEos, 1}},
       1000002,
       SoundEnd::Exact,
       {}},
      {"a million beginning pages",
       {{kBos, 1, 1000000, true}},
       64,
       SoundEnd::Exact,
       {"more than 64 streams at once", "no end-of-stream page: ends after page 64"}},
  };
  for (const OggCase& c : cases) {
    SCOPED_TRACE(c.name);
    Data data = Bytes("lead!");
    // Where each page ends in data, counted over all runs and including the 5 lead bytes.
    std::vector<std::size_t> pageEnds;
    for (const OggRun& run : c.runs) {
      for (int i = 0; i < run.count; ++i) {
        const Data page = OggPage(run.flags, run.serial + (run.newSerials ? i : 0), run.body);
        data.insert(data.end(), page.begin(), page.end());
        pageEnds.push_back(data.size());
      }
    }
    const auto extent = RecognizeAt(*MakeOggRecognizer(), data, 5);
    ASSERT_EQ(extent.has_value(), c.taken != 0);
    if (!extent) continue;
    // taken counts pages from 1, so its last page is entry taken - 1. In the multiplexed case that
    // is entry 5, the end of the sixth page.
    EXPECT_EQ(extent->size, static_cast<std::int64_t>(pageEnds[c.taken - 1]) - 5);
    EXPECT_EQ(extent->end, c.end);
    EXPECT_EQ(extent->notes, c.notes);
    EXPECT_EQ(extent->codec, c.codec);
  }
}

/// n MPEG-1 layer 3 frames of 128 kbit/s at 44.1 kHz (417 bytes), or of
/// 48 kHz (384 bytes), silent.
Data Mp3Frames(int n, bool at48k = false) {
  // A layer 3 frame of MPEG-1 has 144 * bitrate / rate bytes, rounded down: 144 * 128000 / 44100
  // gives 417, and 48000 in its place gives 384. The two kinds differ only in the rate bits of the
  // third header byte.
  Data frame(at48k ? 384 : 417, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = at48k ? 0x94 : 0x90;
  frame[3] = 0x64;
  Data frames;
  for (int i = 0; i < n; ++i) frames.insert(frames.end(), frame.begin(), frame.end());
  return frames;
}

/// A first frame whose Xing header counts bytes bytes.
Data XingFrame(std::uint32_t bytes) {
  // The flags value 2 says that only the byte count follows, high byte first. The count includes
  // this frame: 2 * 417 covers it and one more.
  Data frame = Mp3Frames(1);
  const Data xing =
      Cat({Bytes("Xing"),
           {0, 0, 0, 2},
           {static_cast<std::uint8_t>(bytes >> 24), static_cast<std::uint8_t>(bytes >> 16),
            static_cast<std::uint8_t>(bytes >> 8), static_cast<std::uint8_t>(bytes)}});
  // The Xing header stands after the 4 header bytes and the 32 bytes of side information of an
  // MPEG-1 stereo frame.
  std::copy(xing.begin(), xing.end(), frame.begin() + 36);
  return frame;
}

// The size is written as four groups of 7 bits, high group first, and leaves out the 10-byte
// header. A size of 40 makes a tag of 50 bytes.
Data Id3v2(std::uint32_t size) {
  Data tag = Cat(
      {Bytes("ID3"),
       {3, 0, 0},
       {static_cast<std::uint8_t>((size >> 21) & 0x7F),
        static_cast<std::uint8_t>((size >> 14) & 0x7F),
        static_cast<std::uint8_t>((size >> 7) & 0x7F), static_cast<std::uint8_t>(size & 0x7F)}});
  // At most 64 bytes of body are really made, so a tag can claim 256 MiB while taking up only 74
  // bytes.
  tag.resize(10 + std::min<std::uint32_t>(size, 64), 0);
  return tag;
}

/// An APE tag of one item, with header and footer; its size field counts
/// the item and the footer unless claimed says otherwise.
Data ApeTag(std::optional<std::uint32_t> claimed = std::nullopt) {
  // The item has 4 + 4 + 5 + 1 + 3 = 17 bytes. Its size field is then 17 + 32 = 49, while the
  // whole tag takes 81 bytes because the 32-byte header is not counted.
  const Data item = Cat({testing::Le32(3), testing::Le32(0), Bytes("Title"), {0}, Bytes("abc")});
  const std::uint32_t size = claimed.value_or(static_cast<std::uint32_t>(item.size() + 32));
  const auto part = [&](std::uint32_t flags) {
    return Cat({Bytes("APETAGEX"), testing::Le32(2000),
                testing::Le32(static_cast<std::int32_t>(size)), testing::Le32(1),
                testing::Le32(static_cast<std::int32_t>(flags)), Data(8, 0)});
  };
  // The top bit says that the tag has a header; the other bit set in the first value marks that
  // part as the header rather than the footer.
  return Cat({part(0xA0000000u), item, part(0x80000000u)});
}

TEST(Mp3Find, FramesAndTagsMakeTheSound) {
  // The six digits before LYRICS200 count everything from LYRICSBEGIN up to them: 11 + 10 + 13 =
  // 34. Change a field and this number must change with it.
  const Data lyrics3v2 = Bytes(
      "LYRICSBEGININD00002"
      "10"
      "LYR00005hello000034LYRICS200");
  const Data lyrics3v1 = Bytes("LYRICSBEGINsome words[00:01]LYRICSEND");
  const Data id3v1 = Cat({Bytes("TAG"), Data(125, 'x')});
  const Data ape = ApeTag();
  struct Case {
    const char* name;
    Data sound;
    std::vector<std::int64_t> sizes;  // of the finds, one after the other
  };
  // Without a tag, four matching frames in a row are needed; after an ID3v2 tag that fits, one is
  // enough. A trailing tag whose lengths do not fit is left out and the frames still count. In the
  // Xing cases a byte count ends the first find after 834 bytes, while a count of 0 sets no end.
  const std::vector<Case> cases{
      {"four frames", Mp3Frames(4), {4 * 417}},
      {"three frames", Mp3Frames(3), {}},
      {"three frames and one of another rate", Cat({Mp3Frames(3), Mp3Frames(1, true)}), {}},
      {"an ID3v2 tag and one frame", Cat({Id3v2(40), Mp3Frames(1)}), {50 + 417}},
      {"an ID3v2 tag claiming 256 MiB", Cat({Id3v2(0x0FFFFFFF), Mp3Frames(1)}), {}},
      {"APE, Lyrics3v2 and ID3v1 tags after",
       Cat({Mp3Frames(4), ape, lyrics3v2, id3v1}),
       {static_cast<std::int64_t>(4 * 417 + ape.size() + lyrics3v2.size() + 128)}},
      {"Lyrics3v1 and ID3v1 tags after",
       Cat({Mp3Frames(4), lyrics3v1, id3v1}),
       {static_cast<std::int64_t>(4 * 417 + lyrics3v1.size() + 128)}},
      {"an APE tag claiming 4 GiB", Cat({Mp3Frames(4), ApeTag(0xFFFFFFF0u)}), {4 * 417}},
      {"a Lyrics3v2 field claiming more",
       Cat({Mp3Frames(4), Bytes("LYRICSBEGININD99999")}),
       {4 * 417}},
      {"an ID3v1 tag cut short",
       Cat({Mp3Frames(4), Data(id3v1.begin(), id3v1.begin() + 50)}),
       {4 * 417}},
      {"a Xing byte count ends the first",
       Cat({XingFrame(2 * 417), Mp3Frames(5)}),
       {2 * 417, 4 * 417}},
      {"a Xing frame starts the next",
       Cat({Mp3Frames(4), XingFrame(0), Mp3Frames(3)}),
       {4 * 417, 4 * 417}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Data data = Cat({Bytes("lead!!!"), c.sound, Bytes("tail")});
    std::vector<Find> expected;
    // The sound starts after the 7 lead bytes, and each further find begins where the one before
    // it ends.
    std::int64_t offset = 7;
    for (const std::int64_t size : c.sizes) {
      expected.push_back({offset, SoundFormat::Mp3, size, SoundEnd::Exact});
      offset += size;
    }
    EXPECT_EQ(FindAll(data), expected);
  }
}

// The sizes follow from the headers: layer 1 has 12 * bitrate / rate slots of 4 bytes, so 384
// kbit/s at 48 kHz gives 96 * 4 = 384. MPEG-2 and 2.5 layer 3 use 72 in place of 144, so 64 kbit/s
// at 22.05 kHz gives 208.
TEST(Mp3Find, EveryVersionAndLayerHasItsFrameLength) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> header;
    std::size_t frameSize;
    const char* codec;  // nullptr: no find
    int frames = 8;
    std::uint8_t fill = 0;  // the bytes after each header
  };
  const std::array<std::uint8_t, 4> layer1{0xFF, 0xFF, 0xC4, 0x64};
  const std::array<std::uint8_t, 4> layer3{0xFF, 0xFB, 0x90, 0x64};
  // Four frames are enough for layer 3 but not for layer 1, which is found with eight. A fill of
  // 0xFF makes each 4-bit allocation read 15, a value layer 1 forbids. For the refused headers the
  // frame size is only the distance between copies.
  const std::vector<Case> cases{
      {"MPEG-1 layer 1, 384 kbit/s, 48 kHz", layer1, 384, "layer 1"},
      {"MPEG-1 layer 2, 192 kbit/s, 48 kHz", {0xFF, 0xFD, 0xA4, 0x64}, 576, "layer 2"},
      {"MPEG-1 layer 3, 128 kbit/s, 44.1 kHz, padded", {0xFF, 0xFB, 0x92, 0x64}, 418, "layer 3"},
      {"MPEG-2 layer 1, 256 kbit/s, 16 kHz", {0xFF, 0xF7, 0xE8, 0xC4}, 768, "layer 1"},
      {"MPEG-2 layer 3, 64 kbit/s, 22.05 kHz", {0xFF, 0xF3, 0x80, 0xC4}, 208, "layer 3"},
      {"MPEG-2.5 layer 3, 8 kbit/s, 8 kHz", {0xFF, 0xE3, 0x18, 0xC4}, 72, "layer 3"},
      {"four layer 3 frames", layer3, 417, "layer 3", 4},
      {"four layer 1 frames", layer1, 384, nullptr, 4},
      {"layer 1 allocating 15 bits", layer1, 384, nullptr, 8, 0xFF},
      {"free format", {0xFF, 0xFB, 0x00, 0x64}, 417, nullptr},
      {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x64}, 417, nullptr},
      {"reserved version", {0xFF, 0xEB, 0x90, 0x64}, 417, nullptr},
      {"reserved layer", {0xFF, 0xF9, 0x90, 0x64}, 417, nullptr},
      {"reserved rate", {0xFF, 0xFB, 0x9C, 0x64}, 417, nullptr},
      {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x66}, 417, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data frame(c.frameSize, c.fill);
    std::copy(c.header.begin(), c.header.end(), frame.begin());
    Data data = Bytes("lead!!!");
    for (int i = 0; i < c.frames; ++i) data.insert(data.end(), frame.begin(), frame.end());
    const auto extent = RecognizeAt(*MakeMp3Recognizer(), data, 7);
    ASSERT_EQ(extent.has_value(), c.codec != nullptr);
    if (!extent) continue;
    EXPECT_EQ(extent->size, static_cast<std::int64_t>(c.frames * c.frameSize));
    EXPECT_EQ(extent->codec, c.codec);
  }
}

/// "fLaC" and a STREAMINFO block: 4096-sample blocks, 44.1 kHz, 2
/// channels, 16 bits, total samples as given.
Data FlacStart(bool lastBlock, std::uint32_t minBlock, std::uint64_t total) {
  // The result has 42 bytes: the marker, the block header and 34 bytes of STREAMINFO. The largest
  // block size stays 4096 whatever minBlock is, and the six zero bytes leave the frame sizes
  // unknown.
  Data start = Cat(
      {Bytes("fLaC"),
       {static_cast<std::uint8_t>(lastBlock ? 0x80 : 0), 0, 0, 34},
       {static_cast<std::uint8_t>(minBlock >> 8), static_cast<std::uint8_t>(minBlock), 0x10, 0x00},
       Data(6, 0)});
  // From the top: 20 bits of rate, 3 of channels less one, 5 of sample bits less one and 36 of
  // total. A total above 36 bits would spill into the sample size.
  const std::uint64_t packed =
      (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) | (std::uint64_t{15} << 36) | total;
  for (int i = 7; i >= 0; --i) start.push_back(static_cast<std::uint8_t>(packed >> (8 * i)));
  // The 16 bytes of the MD5 sum, left at zero.
  start.resize(start.size() + 16, 0);
  return start;
}

TEST(FlacFind, HeadersThatLieEndTheWalkEarly) {
  const Data random = RandomBytes(1000, 12);
  struct Case {
    const char* name;
    Data data;
    std::optional<SoundEnd> end;  // nullopt: no find
  };
  // A padding block that claims 16777215 bytes runs past the source, so the sound is Truncated.
  // With nothing after the metadata, a total of 1000 samples means that audio is missing, while a
  // total of 0 promises none and gives no find. Block type 0x4F is outside the defined types, and
  // 8 samples are fewer than the 16 a FLAC block must have.
  const std::vector<Case> cases{
      {"a metadata block of 16 MiB",
       Cat({FlacStart(false, 4096, 1000), {1, 0xFF, 0xFF, 0xFF}, random}), SoundEnd::Truncated},
      {"no frame after the metadata", Cat({FlacStart(true, 4096, 1000), random}), std::nullopt},
      {"nothing after the metadata", FlacStart(true, 4096, 1000), SoundEnd::Truncated},
      {"nothing after the metadata of no length", FlacStart(true, 4096, 0), std::nullopt},
      {"a reserved block type", Cat({FlacStart(false, 4096, 1000), {0x4F, 0, 0, 0}, random}),
       std::nullopt},
      {"a second STREAMINFO", Cat({FlacStart(false, 4096, 1000), {0x80, 0, 0, 0}, random}),
       std::nullopt},
      {"blocks of 8 samples", Cat({FlacStart(true, 8, 1000), random}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto extent = RecognizeAt(*MakeFlacRecognizer(), c.data, 0);
    ASSERT_EQ(extent.has_value(), c.end.has_value());
    if (!extent) continue;
    EXPECT_EQ(extent->end, *c.end);
    // Both cases that give a find run to the end of the source, so the size is all of the data,
    // not the length a header claims.
    EXPECT_EQ(extent->size, static_cast<std::int64_t>(c.data.size()));
  }
}

}  // namespace
}  // namespace tolvane
