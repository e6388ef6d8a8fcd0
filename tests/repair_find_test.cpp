/*
 * Damages waves and AIFFs in known ways, has them repaired, and checks the sizes reported, the
 * bytes written and how libsndfile, sox and DescribeFinds read the result. Small builders put a
 * find together with whatever lengths a test wants, and Repair sends it through ExtractRepairedAt
 * from behind five bytes of junk. One test stops at PlanRepair, as its image is too large to write
 * out. The others cover sound finds, block codecs, streams from a real sox pipe, and repairs that
 * fail or are stopped and must leave the directory as it was.
 */
#include "save/repair_find.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "base/errors.h"
#include "finds/find_details.h"
#include "finds/wave_codecs.h"
#include "io/sys_calls.h"
#include "support/run_program.h"
#include "support/sound_check.h"
#include "support/sox_formats.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Le16;
using testing::Le32;
using testing::ReadAll;
using testing::SoxReadsQuietly;
using testing::SubChunk;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

// Must equal the length of "lead\1", which the tests put before the find; change both together.
constexpr std::int64_t kLead = 5;  // the find's offset: odd, behind junk

// AIFF stores its numbers high byte first, so its builder needs these in place of Le16 and Le32:
// 18 becomes 00 00 00 12.
Data Be32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}
Data Be16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The top byte is widened to unsigned before the shift, as a byte of 0x80 or more moved up by 24
// does not fit an int. The caller must see to it that four bytes follow at.
std::uint32_t Le32Of(const Data& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

/// 100 frames of 16-bit stereo that no reader takes for silence.
Data Tone(std::size_t bytes = 400) {
  Data tone(bytes);
  // The pattern depends on the index alone, so Tone(403) starts with the same 400 bytes as Tone();
  // the tests can compare a trimmed repair with the plain tone.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::uint8_t>(i * 37 + 1);
  return tone;
}

// 30 bytes in all: 8 of header, "INFO", 8 of header for INAM, and 10 of text with its closing
// zero. The tests add this 30 to the RIFF length when the list follows the data.
const Data kList = SubChunk("LIST", Cat({Bytes("INFO"), SubChunk("INAM", Bytes("Door slam\0"))}));

Data Pcm16Stereo() {
  // The 16 bytes of a PCM format chunk: format 1, two channels, rate, bytes per second, 4 bytes
  // per frame, 16 bits.
  return Cat({Le16(1), Le16(2), Le32(44100), Le32(44100 * 4), Le16(4), Le16(16)});
}

/// A 16-bit stereo wave with its lengths as given, then rest: the data and
/// whatever follows it.
Data Wave(std::uint32_t riffLength, std::uint32_t dataLength, const Data& rest) {
  // The layout is fixed, and the tests count on it: RIFF length at 4, data length at 40, sound
  // from 44 on. Nothing is checked or padded, so lengths that contradict rest go in as they are.
  return Cat({Bytes("RIFF"), Le32(static_cast<std::int32_t>(riffLength)), Bytes("WAVE"),
              SubChunk("fmt ", Pcm16Stereo()), Bytes("data"),
              Le32(static_cast<std::int32_t>(dataLength)), rest});
}

/// Frames as libsndfile reports them; -1 when it cannot open the file.
std::int64_t SndfileFrames(const std::string& path) {
  // libsndfile wants the format field zero when a file is opened for reading, hence the braces.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return -1;
  sf_close(file);
  return info.frames;
}

struct Saved {
  std::string path;
  RepairSizes sizes;
};

/// The find at kLead of file, repaired into dir as name.
Saved Repair(const TempDir& dir, const Data& file, const std::string& name) {
  const std::string source = dir.Write("source.bin", file);
  ScanState state;
  Saved saved{dir.Path(name), {}};
  // The extraction opens the source itself through state, and must have closed it again by the
  // time it returns.
  saved.sizes = ExtractRepairedAt(state, source, kLead, saved.path);
  EXPECT_FALSE(state.SourceFile.IsOpen());
  return saved;
}

TEST(RepairFindTest, DamagedWavesBecomeFilesEveryReaderOpens) {
  const Data tone = Tone();
  const Data junk(50, 'j');
  // Its header promises 22 bytes but only 12 follow, so the chunk runs past the end of the file.
  const Data cutList(kList.begin(), kList.begin() + 20);
  const struct {
    const char* name;
    Data wave;
    Data after;  // what follows the find in the file
    // The sound kept, in whole frames of 4 bytes: of 403 bytes, 400 stay. With data length 0
    // inside a RIFF length of 436, the find ends at 444 and 400 are left after the 44 of header,
    // so the junk behind it stays out.
    std::int64_t dataAfter;
    bool keepsList;
  } cases[] = {
      {"lengths 0 (a stream never finished)", Wave(0, 0, tone), {}, 400, false},
      {"lengths 0xFFFFFFFF", Wave(0xFFFFFFFF, 0xFFFFFFFF, tone), {}, 400, false},
      {"lengths 0x7FFFF000", Wave(0x7FFFF000, 0x7FFFF000, tone), {}, 400, false},
      {"lengths past the end of the file", Wave(436 + 600, 1000, tone), {}, 400, false},
      {"the bytes there end in part of a frame", Wave(0, 0, Tone(403)), {}, 400, false},
      {"data length 0 in a believable RIFF length", Wave(436, 0, tone), junk, 400, false},
      {"a RIFF length that leaves out the data", Wave(36, 400, tone), junk, 400, false},
      {"a whole LIST after the data is kept", Wave(0, 400, Cat({tone, kList})), {}, 400, true},
      {"a cut LIST is dropped", Wave(436 + 30, 400, Cat({tone, cutList})), {}, 400, false},
      {"a short data length is kept, the rest is not sound",
       Wave(0xFFFFFFFF, 200, Cat({tone, kList})),
       {},
       200,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Saved saved = Repair(dir, Cat({Bytes("lead\1"), c.wave, c.after}), "out.wav");
    const Data out = ReadAll(saved.path);
    // For example 44 + 400 + 30 = 474 when the LIST is kept.
    const std::int64_t size = 44 + c.dataAfter + (c.keepsList ? kList.size() : 0);
    EXPECT_TRUE(saved.sizes.repaired);
    // The size before is what the damaged header claims, not what was there: a RIFF length of 0
    // gives 8. The sum is made in 64 bits because 0xFFFFFFFF + 8 does not fit in 32.
    EXPECT_EQ(saved.sizes.sizeBefore, 8 + std::int64_t{Le32Of(c.wave, 4)});
    EXPECT_EQ(saved.sizes.dataBefore, Le32Of(c.wave, 40));
    EXPECT_EQ(saved.sizes.dataAfter, c.dataAfter);
    EXPECT_EQ(saved.sizes.sizeAfter, size);
    ASSERT_EQ(static_cast<std::int64_t>(out.size()), size);
    EXPECT_EQ(Data(out.begin() + 44, out.begin() + 44 + c.dataAfter),
              Data(tone.begin(), tone.begin() + c.dataAfter));
    EXPECT_EQ(SndfileFrames(saved.path), c.dataAfter / 4);
    EXPECT_TRUE(SoxReadsQuietly(saved.path));
    // The repaired file is described afresh from its first byte, so the header written has to
    // stand on its own.
    const FindDetails found = DescribeFinds(saved.path, {0}).at(0);
    EXPECT_EQ(found.verdict, Verdict::Ok);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(found.notes.empty()) << found.notes.front();
    // The title comes from the INAM inside the LIST, so it shows whether that chunk was carried
    // over in readable form.
    EXPECT_EQ(found.title.has_value(), c.keepsList);
  }
}

/// bytes, then zeros up to size: a source larger than memory.
class ZerosAfter final : public ByteSource {
 public:
  ZerosAfter(Data bytes, std::int64_t size) : bytes_(std::move(bytes)), size_(size) {}
  std::int64_t Size() const override { return size_; }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    // Clamped while still signed: a pos past the end would give a negative rest, which as a size_t
    // would be huge. With size 10, pos 8 and count 4, two bytes are given.
    const auto got = static_cast<std::size_t>(
        std::clamp<std::int64_t>(size_ - pos, 0, static_cast<std::int64_t>(count)));
    auto* to = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < got; ++i) {
      const auto at = static_cast<std::size_t>(pos) + i;
      // The bytes are made up on demand, so an image of gigabytes takes no more memory than its
      // header.
      to[i] = at < bytes_.size() ? bytes_[at] : 0;
    }
    return got;
  }

 private:
  Data bytes_;
  std::int64_t size_;
};

TEST(RepairFindTest, DataPastWhatA32BitLengthHoldsEndsWhereTheLengthCanReach) {
  // A wave whose stream was never finished, at the start of a 6 GiB image.
  ZerosAfter image(Wave(0, 0, {}), std::int64_t{6} << 30);
  // Planning alone is enough here; carrying the plan out would write about 4 GiB.
  const RepairPlan plan = PlanRepair(image, 0);
  std::int64_t total = 0;
  for (const RepairPiece& piece : plan.pieces) {
    // A piece either brings its own bytes, such as a new header, or has none and counts for count
    // bytes.
    total += piece.bytes.empty() ? piece.count : static_cast<std::int64_t>(piece.bytes.size());
  }
  EXPECT_EQ(plan.sizes.sizeAfter, total);
  // The most whole frames for which the RIFF length, 36 + data, still fits.
  EXPECT_EQ(plan.sizes.dataAfter, (0xFFFFFFFF - 36) / 4 * 4);
  EXPECT_EQ(plan.sizes.sizeAfter, 44 + plan.sizes.dataAfter);
  // The first piece must hold the rewritten header, with the RIFF length at its usual place.
  EXPECT_EQ(Le32Of(plan.pieces.front().bytes, 4), plan.sizes.sizeAfter - 8);
}

/// A 16-bit stereo AIFF of 44100 Hz with its lengths and frame count as given.
Data Aiff(std::uint32_t formLength, std::uint32_t frames, std::uint32_t ssndLength,
          const Data& sound) {
  const Data rate = Bytes("\x40\x0e\xac\x44\0\0\0\0\0\0");  // 80-bit 44100
  // 2 + 4 + 2 + 10 bytes, which is the 18 given as the length of COMM below.
  const Data comm = Cat({Be16(2), Be32(frames), Be16(16), rate});
  // The two zeros after the SSND length are the chunk's offset and block size. They count towards
  // that length, so 400 bytes of sound make it 408.
  return Cat({Bytes("FORM"), Be32(formLength), Bytes("AIFF"), Bytes("COMM"), Be32(18), comm,
              Bytes("SSND"), Be32(ssndLength), Be32(0), Be32(0), sound});
}

TEST(RepairFindTest, DamagedAiffGetsItsLengthsAndFrameCountFromItsSound) {
  const Data tone = Tone();
  const struct {
    const char* name;
    Data aiff;
  } cases[] = {
      {"lengths and frames 0 (a stream never finished)", Aiff(0, 0, 0, tone)},
      {"cut off: lengths and frames past the end", Aiff(4000, 999, 3000, tone)},
      {"the bytes there end in part of a frame", Aiff(0, 0, 0, Cat({tone, Bytes("xyz")}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Saved saved = Repair(dir, Cat({Bytes("lead\1"), c.aiff}), "out.aiff");
    EXPECT_TRUE(saved.sizes.repaired);
    // For an AIFF the data size is the length of SSND, with its 8 bytes of fields: 8 + 400. The
    // odd bytes "xyz" are less than a frame and fall away.
    EXPECT_EQ(saved.sizes.dataAfter, 408);
    EXPECT_EQ(saved.sizes.sizeAfter, 12 + 26 + 8 + 408);
    // The whole file is compared with one built right from the start: the FORM length is 4 + 26 +
    // 8 + 408 = 446, and the 400 bytes of sound make 100 frames, whatever the damaged header said.
    EXPECT_EQ(ReadAll(saved.path), Aiff(4 + 26 + 8 + 408, 100, 408, tone));
    EXPECT_EQ(SndfileFrames(saved.path), 100);
    EXPECT_TRUE(SoxReadsQuietly(saved.path));
  }
}

TEST(RepairFindTest, ASoundFindIsSavedByteForByte) {
  TempDir tones;
  std::vector<std::pair<std::string, Data>> finds;
  for (const testing::SoxFormat& format : testing::SoxWaveFormats()) {
    // Each tone is read into memory at once, because the next format writes to the same file name.
    finds.emplace_back(format.name, ReadAll(testing::SoxTone(tones, "tone.wav", format.soxOptions,
                                                             format.rate, format.channels)));
  }
  finds.emplace_back("hand-built, a LIST after the data",
                     Wave(436 + 30, 400, Cat({Tone(), kList})));
  // Readers count PCM frames from the data, whatever "fact" says.
  finds.emplace_back(
      "hand-built, PCM with a \"fact\" past its data",
      Cat({Bytes("RIFF"), Le32(436 + 12), Bytes("WAVE"), SubChunk("fmt ", Pcm16Stereo()),
           SubChunk("fact", Le32(99999)), SubChunk("data", Tone())}));
  finds.emplace_back("hand-built AIFF", Aiff(4 + 26 + 8 + 408, 100, 408, Tone()));
  for (const auto& [name, find] : finds) {
    SCOPED_TRACE(name);
    TempDir dir;
    // What follows begins like another wave, so a copy that ran past the find's own end would show
    // up in the size and the bytes.
    const Saved saved = Repair(dir, Cat({Bytes("lead\1"), find, Bytes("RIFF tail")}), "out");
    EXPECT_FALSE(saved.sizes.repaired);
    EXPECT_EQ(saved.sizes.sizeAfter, static_cast<std::int64_t>(find.size()));
    EXPECT_EQ(saved.sizes.sizeBefore, saved.sizes.sizeAfter);
    EXPECT_EQ(saved.sizes.dataBefore, saved.sizes.dataAfter);
    // No repair means no rewriting at all: even an odd "fact" has to come through unchanged.
    EXPECT_EQ(ReadAll(saved.path), find);
  }
}

/// Where a wave's "data" chunk header starts (sox puts "fact" and others before it).
std::size_t DataChunkAt(const Data& wave) {
  // The first chunk lies behind "RIFF", the length and "WAVE". From there each step passes the 8
  // bytes of header, the body and a pad byte if the length is odd: a body of 5 moves on by 14.
  // There is no check for the end, so the wave must have a data chunk.
  std::size_t pos = 12;
  while (std::string(wave.begin() + pos, wave.begin() + pos + 4) != "data") {
    pos += 8 + Le32Of(wave, pos + 4) + (Le32Of(wave, pos + 4) & 1);
  }
  return pos;
}

TEST(RepairFindTest, BlockCodecFramesAreWhatTheWholeBlocksHold) {
  for (const testing::SoxFormat& format : testing::SoxWaveFormats()) {
    if (format.name != std::string("MS ADPCM") && format.name != std::string("IMA ADPCM")) {
      continue;
    }
    SCOPED_TRACE(format.name);
    TempDir dir;
    const Data made = ReadAll(
        testing::SoxTone(dir, "made.wav", format.soxOptions, format.rate, format.channels, "0.5"));
    const FindDetails whole = DescribeFinds(dir.Path("made.wav"), {0}).at(0);
    ASSERT_TRUE(whole.format && whole.frames);
    // The tone lasts half a second. While "fact" is right, its exact count is taken, not the
    // larger one that the padded last block would give.
    EXPECT_EQ(*whole.frames, format.rate / 2);
    EXPECT_TRUE(whole.notes.empty()) << whole.notes.front();
    const std::int64_t perBlock = *FramesPerBlock(*whole.format);
    const std::int64_t block = whole.format->blockAlign;
    const std::size_t dataAt = DataChunkAt(made);
    // The format chunk's length stands at 16; behind that chunk come the 8 bytes of the "fact"
    // header and then its count. The assertion below checks that "fact" really is the next chunk.
    const std::size_t factAt = 12 + 8 + Le32Of(made, 16) + 8;
    ASSERT_EQ(std::string(made.begin() + factAt - 8, made.begin() + factAt - 4), "fact");

    // "fact" edited to claim ten blocks more than the data holds.
    Data edited = made;
    const Data claim = Le32(static_cast<std::int32_t>(format.rate / 2 + 10 * perBlock));
    std::copy(claim.begin(), claim.end(), edited.begin() + static_cast<std::ptrdiff_t>(factAt));
    const FindDetails claims = DescribeFinds(dir.Write("edited.wav", edited), {0}).at(0);
    ASSERT_TRUE(claims.frames);
    // A claim beyond the data is passed over for what the blocks hold, which is half a second
    // rounded up to whole blocks. With 4000 frames and 505 to a block, that would be 8 blocks, or
    // 4040.
    EXPECT_EQ(*claims.frames % perBlock, 0);
    EXPECT_GE(*claims.frames, format.rate / 2);
    EXPECT_LT(*claims.frames, format.rate / 2 + perBlock);
    // Passing over the claim must not go unsaid: exactly one note gives both numbers.
    ASSERT_EQ(claims.notes.size(), 1U);
    EXPECT_EQ(claims.notes[0], "\"fact\" says " + std::to_string(format.rate / 2 + 10 * perBlock) +
                                   " frames, the data's whole blocks hold " +
                                   std::to_string(*claims.frames));

    // The file cut in the data's fourth block: the repair keeps three blocks
    // and makes "fact" say what they hold.
    const Data cut(made.begin(),
                   made.begin() + static_cast<std::ptrdiff_t>(dataAt + 8 + 3 * block + 5));
    const Saved saved = Repair(dir, Cat({Bytes("lead\1"), cut}), "out.wav");
    EXPECT_TRUE(saved.sizes.repaired);
    // The five bytes of the fourth block cannot be decoded as a block and are dropped.
    EXPECT_EQ(saved.sizes.dataAfter, 3 * block);
    const FindDetails repaired = DescribeFinds(saved.path, {0}).at(0);
    EXPECT_EQ(repaired.verdict, Verdict::Ok);
    EXPECT_EQ(repaired.frames, 3 * perBlock);
    EXPECT_TRUE(repaired.notes.empty()) << repaired.notes.front();
    // Samples are counted over the channels, so the frames are multiplied by their number.
    EXPECT_EQ(testing::DecodedSamples(saved.path).size(),
              static_cast<std::size_t>(3 * perBlock * format.channels));
    EXPECT_TRUE(SoxReadsQuietly(saved.path));
  }
}

TEST(RepairFindTest, StreamsSoxWroteToAPipeAreRepairedToTheirLength) {
  // A pipe cannot be sought back on: sox leaves its placeholder lengths.
  const struct {
    const char* name;
    std::string output;
    bool wave;
  } cases[] = {
      {"PCM wave", "-t wav -e signed -b 16", true},
      {"MS ADPCM wave", "-t wav -e ms-adpcm", true},
      {"IMA ADPCM wave", "-t wav -e ima-adpcm", true},
      {"GSM 6.10 wave", "-t wav -e gsm", true},
      {"AIFF", "-t aiff -b 16", false},
  };
  constexpr std::int64_t kFrames = 8000;  // one second of mono 8000 Hz
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string stream = dir.Path("stream");
    // head supplies 16000 zero bytes, which is 8000 frames of 16 bits, to set the length; synth
    // turns them into a sine. The closing cat makes sox write to a pipe, where a redirect to the
    // file would let it go back and fill in the lengths.
    const auto sox = testing::RunProgram(
        "sh", {"-c", "head -c " + std::to_string(2 * kFrames) +
                         " /dev/zero | sox -t raw -r 8000 -e signed -b 16 -c 1 - " + c.output +
                         " - synth sine 440 | cat > " + stream});
    ASSERT_EQ(sox.status, 0) << sox.err;
    const Saved saved =
        Repair(dir, Cat({Bytes("lead\1"), ReadAll(stream)}), c.wave ? "out.wav" : "out.aiff");
    EXPECT_TRUE(saved.sizes.repaired);
    EXPECT_TRUE(SoxReadsQuietly(saved.path));
    const std::int64_t frames = SndfileFrames(saved.path);
    EXPECT_EQ(static_cast<std::int64_t>(testing::DecodedSamples(saved.path).size()), frames);
    if (!c.wave) {
      // The AIFF here is plain PCM without blocks, so its count must be exact, and the checks on
      // blocks below are left to the waves.
      EXPECT_EQ(frames, kFrames);
      continue;
    }
    const FindDetails found = DescribeFinds(saved.path, {0}).at(0);
    EXPECT_EQ(found.verdict, Verdict::Ok);
    ASSERT_TRUE(found.format && found.frames);
    // Whole blocks: the last one may hold padding after the sound.
    const std::int64_t perBlock = FramesPerBlock(*found.format).value_or(1);
    EXPECT_GE(*found.frames, kFrames);
    EXPECT_LT(*found.frames, kFrames + perBlock);
    // libsndfile decodes GSM's pad byte as one more block.
    EXPECT_GE(frames, *found.frames);
    EXPECT_LE(frames, *found.frames + (perBlock > 1 ? perBlock : 0));
  }
}

TEST(RepairFindTest, NothingIsWrittenWhenARepairFails) {
  struct Case {
    const char* name;
    Data find;
    std::string error;
    // Left null when the find itself is what fails; otherwise it changes the system calls to bring
    // the failure about.
    void (*inject)(sys::Calls&) = nullptr;
  };
  const Case cases[] = {
      {"not a wave", Cat({Bytes("RIFF"), Le32(8), Bytes("AVI LIST\0\0\0\0")}),
       "Nicht reparierbar: weder RIFF WAVE noch AIFF"},
      {"no data chunk",
       Cat({Bytes("RIFF"), Le32(0), Bytes("WAVE"), SubChunk("fmt ", Pcm16Stereo()), kList}),
       "Nicht reparierbar: kein Datenchunk"},
      {"no format chunk", Cat({Bytes("RIFF"), Le32(0), Bytes("WAVEdata"), Le32(4), Tone(4)}),
       "Nicht reparierbar: kein Formatchunk vor den Daten"},
      {"cut in the header", Bytes("RIFF\0\0\0\0WA"), "Nicht reparierbar: Kopf abgeschnitten"},
      {"the disk fills up", Wave(0, 0, Tone()), "Kapazität der Diskette/Festplatte erschöpft",
       [](sys::Calls& calls) {
         // Fails from the first write on, so the copy ends before any of the repaired file is
         // stored.
         calls.write = [](int, const void*, std::size_t) -> ssize_t {
           errno = ENOSPC;
           return -1;
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string source = dir.Write("source.bin", Cat({Bytes("lead\1"), c.find}));
    const std::string kept = dir.Write("kept.wav", Bytes("the user's file"));
    // Taken after both files are in place, so a leftover of any name, temporary ones included,
    // makes the later comparison fail.
    const auto before = dir.Names();
    // Optional, so that the faults are put in for the rows that want them and can be taken out
    // again before the directory is checked.
    std::optional<sys::ScopedSysCalls> faults;
    if (c.inject != nullptr) {
      sys::Calls calls = sys::Active();
      c.inject(calls);
      faults.emplace(calls);
    }
    ScanState state;
    // Once to a free name and once over an existing file: neither a new file nor a loss of the old
    // one is allowed. The same state serves both times, so the first failure must leave it usable.
    for (const std::string& dest : {dir.Path("new.wav"), kept}) {
      try {
        ExtractRepairedAt(state, source, kLead, dest);
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(error.what(), c.error);
      }
      EXPECT_FALSE(state.SourceFile.IsOpen());
    }
    // Brings the former calls back before the results are looked at.
    faults.reset();
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(ReadAll(kept), Bytes("the user's file"));
  }
  // A stop ends the copy as an error does.
  TempDir dir;
  const std::string source = dir.Write("source.bin", Cat({Bytes("lead\1"), Wave(0, 0, Tone())}));
  const auto before = dir.Names();
  ScanState state;
  // Set before the call, so the copy finds the stop already there.
  const std::atomic<bool> stop = true;
  EXPECT_THROW(ExtractRepairedAt(state, source, kLead, dir.Path("new.wav"), &stop), Interrupted);
  EXPECT_FALSE(state.SourceFile.IsOpen());
  EXPECT_EQ(dir.Names(), before);
}

}  // namespace
}  // namespace tolvane
