/*
 * Checks how a sound found inside a larger file is described, judged playable and drawn as a
 * picture. The tests write a wave into a temporary file, alone or between other bytes, have the
 * find at a known offset described, pass the result through CheckPlayable and then compare
 * verdict, format, sizes and waveform. For good waves the yardstick is libsndfile's own decoding
 * of the bare file, folded into columns by a deliberately simple second calculation. Damaged or
 * undecodable input has to give a fitting verdict and, where nothing can be decoded, the same
 * reason in the notes and in the error. The last test swaps the open call for a counting one to
 * show that many finds share one open file.
 */
#include "media/find_sound.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "io/sys_calls.h"
#include "media/media_player.h"
#include "samples/wave_builder.h"
#include "support/sound_check.h"
#include "support/sox_formats.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le16;
using testing::Le32;
using testing::ReadAll;
using testing::SoxTone;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

/// wave between junk of odd lengths, so that nothing lines up by chance.
struct Embedded {
  // Declared before path, whose initializer already writes into this directory.
  TempDir dir;
  std::string path;
  // Equals the length of the leading junk in the constructor; the two numbers have to change
  // together.
  std::int64_t offset = 333;

  explicit Embedded(const Data& wave)
      : path(dir.Write("archive.bin",
                       Cat({samples::JunkBytes(333, 1), wave, samples::JunkBytes(77, 2)}))) {}

  // CheckPlayable runs before the details are handed back, so the tests read playable and notes as
  // they stand after that check. at(0) throws, failing the test, if no details come back for the
  // offset.
  FindDetails Find() {
    FindDetails find = DescribeFinds(path, {offset}).at(0);
    CheckPlayable(std::make_shared<WindowReader>(path), find);
    return find;
  }
};

SF_INFO InfoOf(const std::string& path) {
  // libsndfile expects a zeroed format field when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file != nullptr) sf_close(file);
  return info;
}

/// The picture computed plainly from every decoded sample.
std::vector<WaveformColumn> ExpectedPicture(const std::vector<float>& samples, int channels,
                                            int columns) {
  const auto frames = static_cast<std::int64_t>(samples.size()) / channels;
  // There are never more columns than frames, so each column receives at least one frame: 3 frames
  // asked for in 7 columns give 3 columns.
  const std::int64_t count = std::min<std::int64_t>(columns, frames);
  // Both start values lie outside the range -1 to 1 and on the wrong side, so the first such
  // sample in a column replaces both.
  std::vector<WaveformColumn> picture(static_cast<std::size_t>(count), {2.0f, -2.0f});
  for (std::int64_t f = 0; f < frames; ++f) {
    // Since f stays below frames, the index stays below count. With 10 frames and 3 columns,
    // frames 0 to 3 go to column 0, 4 to 6 to column 1 and 7 to 9 to column 2.
    WaveformColumn& column = picture[static_cast<std::size_t>(f * count / frames)];
    for (int c = 0; c < channels; ++c) {
      const float sample = samples[static_cast<std::size_t>(f * channels + c)];
      column.min = std::min(column.min, sample);
      column.max = std::max(column.max, sample);
    }
  }
  return picture;
}

TEST(FindSoundTest, EveryWaveFormatAgreesWithLibsndfileAndPlaysInPlace) {
  for (const auto& format : testing::SoxWaveFormats()) {
    SCOPED_TRACE(format.name);
    TempDir sox;
    const std::string wave =
        SoxTone(sox, "tone.wav", format.soxOptions, format.rate, format.channels, "0.3");
    const SF_INFO info = InfoOf(wave);
    // If sox wrote something else, the comparisons below would be testing the wrong codec, so the
    // test stops here.
    ASSERT_EQ(info.format, format.sndfileFormat) << "sox wrote another format";
    Embedded archive(ReadAll(wave));
    const FindDetails find = archive.Find();
    EXPECT_EQ(VerdictName(find.verdict), std::string("ok"));
    EXPECT_EQ(find.playable, true);
    ASSERT_TRUE(find.format);
    EXPECT_EQ(find.format->channels, info.channels);
    EXPECT_EQ(find.format->rate, static_cast<std::uint32_t>(info.samplerate));
    // What sox synthesised. For the compressed codecs libsndfile counts whole
    // blocks, the last one padded; the "fact" chunk has the true count.
    EXPECT_EQ(find.frames, format.rate * 3 / 10);
    EXPECT_LE(find.frames, info.frames);
    // The find has to cover exactly the wave, with none of the junk behind it.
    EXPECT_EQ(find.size, static_cast<std::int64_t>(ReadAll(wave).size()));

    const std::vector<float> decoded = testing::DecodedSamples(wave);
    for (const int columns : {1, 7, 640}) {
      // Merged, and one trace per channel: each channel's samples alone.
      for (const int maxTraces : {1, 8}) {
        const auto traces = Waveform(archive.path, find, columns, maxTraces);
        const int expectedTraces = maxTraces == 1 ? 1 : info.channels;
        ASSERT_EQ(traces.size(), static_cast<std::size_t>(expectedTraces));
        for (int t = 0; t < expectedTraces; ++t) {
          std::vector<float> samples;
          for (std::size_t i = 0; i < decoded.size(); ++i) {
            // Samples are interleaved, so the remainder is the channel: in stereo, indexes 0, 2, 4
            // belong to trace 0 and 1, 3, 5 to trace 1. The merged trace keeps them all.
            if (maxTraces == 1 || static_cast<int>(i % info.channels) == t)
              samples.push_back(decoded[i]);
          }
          const auto expected =
              ExpectedPicture(samples, maxTraces == 1 ? info.channels : 1, columns);
          const auto& picture = traces[static_cast<std::size_t>(t)];
          // Has to stop the test on a mismatch, because the loop below indexes both vectors by one
          // size.
          ASSERT_EQ(picture.size(), expected.size()) << columns;
          for (std::size_t i = 0; i < picture.size(); ++i) {
            // Compared exactly, without a tolerance: both sides take the smallest and largest of
            // the same decoded values, so nothing may be rounded on the way.
            EXPECT_EQ(picture[i].min, expected[i].min) << columns << " columns, trace " << t;
            EXPECT_EQ(picture[i].max, expected[i].max) << columns << " columns, trace " << t;
          }
        }
      }
    }
  }
}

TEST(FindSoundTest, WhatCannotBeDecodedSaysWhyAndHasNoPicture) {
  // A chunk header of 8 bytes and a body of 16 make the 24 counted in the sizes below; the data
  // chunk is 8 + 8 = 16, and "WAVE" adds 4.
  const Data fmtUnknown = Cat(
      {Bytes("fmt "), Le32(16), Le16(0x1234), Le16(1), Le32(8000), Le32(8000), Le16(1), Le16(8)});
  const Data data = Cat({Bytes("data"), Le32(8), Data(8, 0x80)});
  const Data fmtPcm8 =
      Cat({Bytes("fmt "), Le32(16), Le16(1), Le16(1), Le32(8000), Le32(8000), Le16(1), Le16(8)});
  const struct {
    const char* name;
    Data chunk;
    const char* verdict;
    // Only the beginning of the text; what follows it is left open.
    const char* reason;
  } cases[] = {
      {"an unknown codec", Chunk(4 + 24 + 16, Cat({Bytes("WAVE"), fmtUnknown, data})),
       "undecodable", "not a sound that can be decoded: "},
      {"an AVI", Chunk(12, Bytes("AVI LIST\0\0\0\0")), "not-wave",
       "not a sound that can be decoded: "},
      {"an empty data chunk",
       Chunk(4 + 24 + 8, Cat({Bytes("WAVE"), fmtPcm8, Bytes("data"), Le32(0)})), "undecodable",
       "the wave holds no sound: its data chunk is empty"},
  };
  for (const auto& c : cases) {
    Embedded archive(c.chunk);
    FindDetails find = archive.Find();
    EXPECT_EQ(find.playable, false) << c.name;
    EXPECT_TRUE(std::any_of(find.notes.begin(), find.notes.end(), [&](const std::string& note) {
      return note.starts_with(c.reason);
    })) << c.name;
    EXPECT_EQ(VerdictName(find.verdict), std::string(c.verdict)) << c.name;
    // The picture must be refused with a MediaError that starts with the same reason as the note;
    // returning normally is a failure.
    try {
      Waveform(archive.path, find, 100, 1);
      ADD_FAILURE() << c.name << ": a picture";
    } catch (const MediaError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.reason)) << error.what();
    }
  }
}

TEST(FindSoundTest, ACutOffWavePlaysWhatTheFileHoldsAndNothingBeyondIt) {
  const Data wave = samples::ToneWave(440, 0.5, 8000);
  TempDir dir;
  // The file ends halfway through the data; after it lies nothing at all.
  const Data half(wave.begin(), wave.begin() + static_cast<long>(wave.size() / 2));
  const std::string path = dir.Write("cut.bin", half);
  FindDetails find = DescribeFinds(path, {0}).at(0);
  CheckPlayable(std::make_shared<WindowReader>(path), find);
  EXPECT_EQ(VerdictName(find.verdict), std::string("truncated"));
  EXPECT_EQ(find.playable, true);
  // The bytes the wave's header promises but the file lacks: of 8044 bytes the file would hold
  // 4022, leaving 4022 past the end.
  EXPECT_EQ(find.pastEnd, static_cast<std::int64_t>(wave.size() - half.size()));
  const auto traces = Waveform(path, find, 50, 8);
  ASSERT_EQ(traces.size(), 1U);
  const auto& picture = traces[0];
  EXPECT_FALSE(picture.empty());
  // A column that no sample reached, still at start values like 2 and -2, would fail this check.
  EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](const WaveformColumn& c) {
    return c.min >= -1 && c.max <= 1 && c.min <= c.max;
  }));
}

int opens = 0;

// Calls the system's open directly; going through the active table would lead back here while the
// replacement is installed.
int CountedOpen(const char* path, int flags, mode_t mode) {
  ++opens;
  return ::open(path, flags, mode);
}

TEST(FindSoundTest, ManyFindsAreDescribedAndDecodedThroughOneOpenFile) {
  TempDir dir;
  const Data wave = samples::ToneWave(440, 0.05);
  const std::string path = dir.Write("three.bin", Cat({wave, Bytes("x"), wave, Bytes("yz"), wave}));
  const auto size = static_cast<std::int64_t>(wave.size());
  // A copy of the current table with only open replaced, installed after the test file has been
  // written.
  sys::Calls calls = sys::Active();
  calls.open = &CountedOpen;
  const sys::ScopedSysCalls counted(calls);
  opens = 0;
  FindDescriber describer(path);
  // The second wave follows one wave and "x", the third two waves and three separating bytes: for
  // a size of 100 the offsets are 0, 101 and 203.
  std::vector<FindDetails> finds = DescribeFinds(describer, {0, size + 1, 2 * size + 3});
  for (FindDetails& find : finds) {
    // Reads through the describer's own file; a new WindowReader here would be given the path
    // again and could open it a second time.
    CheckPlayable(describer.File(), find);
    EXPECT_EQ(find.playable, true) << find.offset;
  }
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace tolvane
