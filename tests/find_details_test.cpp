/*
 * Builds RIFF files byte by byte and checks what DescribeFinds reports on them: verdict, size,
 * format, frames, title, notes and nesting. The small builders nest, from a format body through a
 * sub-chunk to a whole wave, and Describe writes the bytes to a file and describes the finds at
 * the given offsets. Lengths are made wrong on purpose in many cases, to show that claimed sizes
 * never lead the walk out of the file. SetNesting is also tested alone, on extents without any
 * file.
 */
#include "finds/find_details.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/errors.h"
#include "finds/find_nesting.h"
#include "finds/wave_codecs.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le16;
using testing::Le32;
using testing::SubChunk;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

/// A sub-chunk whose length field says `claimed`, whatever follows.
Data SubClaiming(const std::string& tag, std::uint32_t claimed) {
  // Writes the 8 header bytes only, so the caller decides what really follows. The cast keeps the
  // bit pattern: 0xFFFFFFFF goes in as -1 and comes out as four FF bytes.
  return Cat({Bytes(tag), Le32(static_cast<std::int32_t>(claimed))});
}

// The 16 bytes hold the block size before the bits per sample, the reverse of the parameter order.
// The byte rate is computed as rate times block size.
Data FmtBody(std::uint16_t codec, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::uint16_t blockAlign) {
  return Cat({Le16(codec), Le16(channels), Le32(static_cast<std::int32_t>(rate)),
              Le32(static_cast<std::int32_t>(rate * blockAlign)), Le16(blockAlign), Le16(bits)});
}

Data Pcm16Stereo() { return SubChunk("fmt ", FmtBody(1, 2, 44100, 16, 4)); }

/// A RIFF WAVE chunk whose length field fits its sub-chunks.
Data Wave(const Data& subChunks) {
  // A RIFF length leaves out the 8 header bytes but counts the 4 of "WAVE".
  return Chunk(static_cast<std::int32_t>(4 + subChunks.size()), Cat({Bytes("WAVE"), subChunks}));
}

std::vector<FindDetails> Describe(const Data& bytes,
                                  const std::vector<std::int64_t>& offsets = {0}) {
  TempDir dir;
  return DescribeFinds(dir.Write("file.bin", bytes), offsets);
}

// at throws when no find came back, where an index would read past the end.
FindDetails DescribeOne(const Data& bytes) { return Describe(bytes).at(0); }

TEST(FindDetailsTest, EachVerdictOnAHandBuiltChunk) {
  const Data data = SubChunk("data", Data(400, 1));
  const Data complete = Wave(Cat({Pcm16Stereo(), data}));
  // Several cases have more than one fault and fix which verdict wins: the cut-off AVI is reported
  // as no wave, not as truncated. A length of 4 + 24 + 8 ends right behind the data header, so
  // none of the 400 data bytes fit. A fmt body of 14 bytes is below the 16 it needs and counts as
  // none.
  const struct {
    const char* name;
    Data bytes;
    Verdict verdict;
  } cases[] = {
      {"complete wave", complete, Verdict::Ok},
      {"length 0", Chunk(0, Cat({Bytes("WAVE"), Pcm16Stereo(), data})), Verdict::BadLength},
      {"length 3", Chunk(3, Bytes("WAVE")), Verdict::BadLength},
      {"negative length", Chunk(-8, Cat({Bytes("WAVE"), Pcm16Stereo(), data})), Verdict::BadLength},
      {"smaller than its data", Chunk(4 + 24 + 8, Cat({Bytes("WAVE"), Pcm16Stereo(), data})),
       Verdict::BadLength},
      {"length field cut off", Bytes("RIFF\1\0"), Verdict::BadLength},
      {"an AVI", Chunk(8, Bytes("AVI LIST\0\0\0\0")), Verdict::NotWave},
      {"a cut-off AVI", Chunk(800, Bytes("AVI ")), Verdict::NotWave},
      {"cut off by the end of the file", Data(complete.begin(), complete.end() - 100),
       Verdict::Truncated},
      {"data but no fmt", Wave(data), Verdict::NoFmt},
      {"fmt too short", Wave(Cat({SubChunk("fmt ", Data(14, 1)), data})), Verdict::NoFmt},
      {"fmt but no data", Wave(Pcm16Stereo()), Verdict::NoData},
  };
  for (const auto& c : cases) {
    const FindDetails found = DescribeOne(c.bytes);
    // Comparing names makes a failure print words; the std::string makes it compare text.
    EXPECT_EQ(VerdictName(found.verdict), std::string(VerdictName(c.verdict))) << c.name;
    // The verdict names the worst; the notes say what exactly is wrong.
    if (c.verdict != Verdict::Ok) {
      EXPECT_FALSE(found.notes.empty()) << c.name;
    }
  }
}

TEST(FindDetailsTest, SizeFormAndHowFarAChunkRunsPastTheEnd) {
  // The size adds the 8 header bytes to the length field: 1000 + 8 = 1008. The file has 16 bytes,
  // so 992 are missing.
  const FindDetails cut = DescribeOne(Cat({Bytes("RIFF"), Le32(1000), Bytes("WEBPVP8 ")}));
  EXPECT_EQ(cut.size, 1008);
  EXPECT_EQ(cut.form, "WEBP");
  EXPECT_EQ(cut.pastEnd, 1008 - 16);
  EXPECT_EQ(cut.End(), 1008);

  const FindDetails negative = DescribeOne(Chunk(-20, Bytes("WAVE")));
  EXPECT_EQ(negative.size, -12);
  // A negative size is reported as it is, -20 + 8 = -12, but the end never comes before the 8
  // header bytes.
  EXPECT_EQ(negative.End(), 8);
  EXPECT_EQ(negative.pastEnd, 0);

  // The file has 10 of 12 bytes. A form cut to two letters is reported as empty, not in part.
  const FindDetails noForm = DescribeOne(Bytes("RIFF\4\0\0\0WA"));
  EXPECT_EQ(noForm.size, 12);
  EXPECT_EQ(noForm.form, "");
  EXPECT_EQ(noForm.pastEnd, 2);

  // With the length field cut off there is no size; what is missing is counted up to the end of
  // the 8-byte header, 8 - 6 = 2.
  const FindDetails noLength = DescribeOne(Bytes("RIFF\4\0"));
  EXPECT_FALSE(noLength.size);
  EXPECT_EQ(noLength.pastEnd, 2);
}

TEST(FindDetailsTest, FormatFramesDurationAndTitleOfAWave) {
  // An odd-sized chunk with its pad byte before fmt, the title after data.
  const Data bytes = Wave(
      Cat({SubChunk("junk", Data(3, 7)), Pcm16Stereo(), SubChunk("data", Data(44100 * 4 / 10, 0)),
           SubChunk("LIST", Cat({Bytes("INFO"), SubChunk("ISFT", Bytes("sox")),
                                 SubChunk("INAM", Bytes("Door slam\0\0\0"))}))}));
  const FindDetails found = DescribeOne(bytes);
  EXPECT_EQ(found.verdict, Verdict::Ok);
  ASSERT_TRUE(found.format);
  EXPECT_EQ(FormatText(*found.format), "PCM 16-bit 2 ch 44100 Hz");
  EXPECT_EQ(found.format->blockAlign, 4);
  EXPECT_EQ(found.dataSize, 17640);
  // 17640 data bytes at 4 bytes a frame are 4410 frames, and at 44100 Hz that is 0.1 seconds.
  EXPECT_EQ(found.frames, 4410);
  ASSERT_TRUE(found.seconds);
  EXPECT_DOUBLE_EQ(*found.seconds, 0.1);
  // The reader has to pass the software entry and its pad byte first, and drops the zeros after
  // the text.
  EXPECT_EQ(found.title, "Door slam");
  // front is evaluated only when the check fails, so never on an empty list.
  EXPECT_TRUE(found.notes.empty()) << found.notes.front();
}

TEST(FindDetailsTest, CodecNamesAndFramesOfEachKindOfCodec) {
  Data extensible = FmtBody(0xFFFE, 6, 48000, 24, 18);
  // 22 is the size of the extension that follows. Its sub-format begins with codec 3, which is why
  // the format reads as IEEE float.
  extensible = Cat({extensible, Le16(22), Le16(24), Le32(0x3F), Le16(3),
                    Bytes("\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71")});
  // 1000 data bytes: 3 MS ADPCM blocks of 256 bytes hold 3 * 500 frames
  // (2 header samples + 249 bytes of nibbles), 1 IMA block of 512 bytes in
  // stereo 505 (1 + 252 bytes of nibbles per channel), 15 GSM blocks 15 * 320.
  const Data msWith100PerBlock = Cat({FmtBody(2, 1, 22050, 4, 256), Le16(2), Le16(100)});
  // The fact count is taken when it fits the blocks. 1234 lies in the third block, between 1000
  // and 1500, and passes without a note; 1000 leaves that block unused and is noted but still
  // taken. 999 exceeds the 505 frames the data can hold, so 505 is reported. Without a fact GSM is
  // computed from its blocks and noted, while MPEG gets no count at all.
  const struct {
    const char* name;
    Data fmt;
    Data fact;
    std::string format;
    std::optional<std::int64_t> frames;
    bool noted;
  } cases[] = {
      {"float", FmtBody(3, 1, 8000, 32, 4), {}, "IEEE float 32-bit 1 ch 8000 Hz", 250, false},
      {"A-law", FmtBody(6, 1, 8000, 8, 1), {}, "A-law 8-bit 1 ch 8000 Hz", 1000, false},
      {"mu-law", FmtBody(7, 2, 8000, 8, 2), {}, "\u00b5-law 8-bit 2 ch 8000 Hz", 500, false},
      {"MS ADPCM, fact in the last block", FmtBody(2, 1, 22050, 4, 256),
       SubChunk("fact", Le32(1234)), "MS ADPCM 4-bit 1 ch 22050 Hz", 1234, false},
      {"MS ADPCM, fact a whole block short", FmtBody(2, 1, 22050, 4, 256),
       SubChunk("fact", Le32(1000)), "MS ADPCM 4-bit 1 ch 22050 Hz", 1000, true},
      {"MS ADPCM, samples per block from the extension", msWith100PerBlock,
       SubChunk("fact", Le32(1234)), "MS ADPCM 4-bit 1 ch 22050 Hz", 300, true},
      {"IMA ADPCM, fact in the block", FmtBody(0x11, 2, 22050, 4, 512), SubChunk("fact", Le32(500)),
       "IMA ADPCM 4-bit 2 ch 22050 Hz", 500, false},
      {"IMA ADPCM, fact past the data", FmtBody(0x11, 2, 22050, 4, 512),
       SubChunk("fact", Le32(999)), "IMA ADPCM 4-bit 2 ch 22050 Hz", 505, true},
      {"GSM without fact",
       FmtBody(0x31, 1, 8000, 0, 65),
       {},
       "GSM 6.10 0-bit 1 ch 8000 Hz",
       4800,
       true},
      {"extensible float",
       extensible,
       {},
       "extensible (IEEE float) 24-bit 6 ch 48000 Hz",
       1000 / 18,
       false},
      {"MPEG without fact",
       FmtBody(0x50, 1, 8000, 0, 1),
       {},
       "MPEG 0-bit 1 ch 8000 Hz",
       std::nullopt,
       true},
      {"unknown tag", FmtBody(0x1234, 1, 8000, 8, 1), SubChunk("fact", Le32(77)),
       "0x1234 8-bit 1 ch 8000 Hz", 77, false},
  };
  for (const auto& c : cases) {
    // Where fact is empty it adds no bytes, so the wave has no such sub-chunk at all.
    const FindDetails found =
        DescribeOne(Wave(Cat({SubChunk("fmt ", c.fmt), c.fact, SubChunk("data", Data(1000, 0))})));
    ASSERT_TRUE(found.format) << c.name;
    EXPECT_EQ(FormatText(*found.format), c.format) << c.name;
    EXPECT_EQ(found.frames, c.frames) << c.name;
    EXPECT_EQ(found.verdict, Verdict::Ok) << c.name;
    EXPECT_EQ(!found.notes.empty(), c.noted) << c.name;
  }
}

TEST(FindDetailsTest, HostileSubChunkSizesCostBoundedWorkAndStayInTheFile) {
  // Sizes near 2^32, odd sizes whose pad would wrap a 32-bit position, and
  // thousands of empty sub-chunks: each walk ends within the chunk and the
  // file, after a bounded number of sub-chunks.
  Data manyEmpty;
  for (int i = 0; i < 5000; ++i) {
    const Data empty = SubChunk("junk", {});
    manyEmpty.insert(manyEmpty.end(), empty.begin(), empty.end());
  }
  // In 32 bits 0xFFFFFFF8 plus the 8 header bytes is 0, so a walk would stand still, and
  // 0xFFFFFFFF plus its pad byte is 0 as well. In the last case the INAM bytes lie within what
  // IART claims, so they must not be taken for a title; the damage is confined to INFO and the
  // verdict stays Ok.
  const struct {
    const char* name;
    Data bytes;
    Verdict verdict;
  } cases[] = {
      {"data of 2^32 - 1",
       Chunk(0x7FFFFFFF, Cat({Bytes("WAVE"), Pcm16Stereo(), SubClaiming("data", 0xFFFFFFFF)})),
       Verdict::BadLength},
      {"junk of 2^32 - 8 before fmt",
       Chunk(0x7FFFFFFF, Cat({Bytes("WAVE"), SubClaiming("junk", 0xFFFFFFF8), Pcm16Stereo()})),
       Verdict::BadLength},
      {"an odd size near 2^31", Wave(Cat({Pcm16Stereo(), SubClaiming("data", 0x7FFFFFDB)})),
       Verdict::BadLength},
      {"a fmt claiming 4 GiB", Wave(Cat({SubClaiming("fmt ", 0xFFFFFFF0), Data(16, 1)})),
       Verdict::BadLength},
      {"five thousand empty sub-chunks",
       Wave(Cat({manyEmpty, Pcm16Stereo(), SubChunk("data", Data(4, 0))})), Verdict::NoFmt},
      {"INFO entries claiming 4 GiB",
       Wave(Cat({Pcm16Stereo(), SubChunk("data", Data(4, 0)),
                 SubChunk("LIST", Cat({Bytes("INFO"), SubClaiming("IART", 0xFFFFFFFF),
                                       Bytes("INAMxxxx")}))})),
       Verdict::Ok},
  };
  for (const auto& c : cases) {
    const FindDetails found = DescribeOne(c.bytes);
    EXPECT_EQ(VerdictName(found.verdict), std::string(VerdictName(c.verdict))) << c.name;
    EXPECT_FALSE(found.title) << c.name;
  }
  const FindDetails many = DescribeOne(Wave(Cat({manyEmpty, Pcm16Stereo()})));
  // Other notes may stand beside this one, so it is searched for rather than expected at a fixed
  // place. The fmt sub-chunk is number 5001, far behind the limit of 64.
  EXPECT_TRUE(std::any_of(many.notes.begin(), many.notes.end(), [](const std::string& note) {
    return note == "more than 64 sub-chunks: the rest were not read";
  }));
}

TEST(FindDetailsTest, AWaveInsideAWaveAndChunksThatOnlyOverlap) {
  const Data inner = Wave(Cat({Pcm16Stereo(), SubChunk("data", Data(40, 0))}));
  const Data outer =
      Wave(Cat({Pcm16Stereo(), SubChunk("data", Cat({Data(10, 0), inner, Data(10, 0)}))}));
  const Data bytes = Cat({outer, Data(3, 0), inner});
  // RIFF header and form 12, fmt 24, data header 8, then 10 bytes of data before the inner wave:
  // offset 54.
  const std::int64_t innerAt = 12 + 24 + 8 + 10;
  const std::int64_t lastAt = static_cast<std::int64_t>(outer.size()) + 3;
  const auto finds = Describe(bytes, {0, innerAt, lastAt});
  EXPECT_EQ(finds[0].inside, std::nullopt);
  // Wave numbers count from 1, so the find at index 1 is wave 2.
  EXPECT_EQ(finds[0].contains, std::vector<int>{2});
  EXPECT_EQ(finds[1].inside, 1);
  EXPECT_TRUE(finds[1].contains.empty());
  EXPECT_EQ(finds[2].inside, std::nullopt);
  // Neither holding another wave nor lying in one affects the verdict.
  for (const auto& find : finds) EXPECT_EQ(find.verdict, Verdict::Ok);
}

TEST(NestingTest, InnermostContainerByExtent) {
  // offset, end of each find; wave numbers are positions + 1, deliberately
  // not in offset order (the alternate search may list them any way).
  const std::vector<std::pair<std::int64_t, std::int64_t>> extents = {
      {0, 1000},     // 1: holds 3, 4, 6 directly
      {900, 1100},   // 2: overlaps 1 only
      {10, 100},     // 3: inside 1, holds 5
      {100, 200},    // 4: inside 1, touches 3
      {20, 50},      // 5: inside 3
      {300, 1000},   // 6: inside 1, ends where 1 ends
      {2000, 2008},  // 7: alone
  };
  // Only offset and size are filled in, since nesting depends on nothing else here.
  std::vector<FindDetails> finds;
  for (const auto& [offset, end] : extents) {
    FindDetails find;
    find.offset = offset;
    find.size = end - offset;
    finds.push_back(find);
  }
  SetNesting(finds);
  // Find 5 lies in both 1 and 3 and belongs to 3, the smaller, so 1 does not list it. Find 2
  // starts within 1 but ends at 1100, past its 1000, and so is not inside; 6 shares the end of 1
  // and is.
  const std::vector<std::optional<int>> inside = {std::nullopt, std::nullopt, 1, 1, 3, 1,
                                                  std::nullopt};
  const std::vector<std::vector<int>> contains = {{3, 4, 6}, {}, {5}, {}, {}, {}, {}};
  for (std::size_t i = 0; i < finds.size(); ++i) {
    EXPECT_EQ(finds[i].inside, inside[i]) << "find " << i + 1;
    EXPECT_EQ(finds[i].contains, contains[i]) << "find " << i + 1;
  }
}

TEST(FindDetailsTest, AFileThatCannotBeOpenedIsAnIoError) {
  TempDir dir;
  try {
    DescribeFinds(dir.Path("missing.bin"), {0});
    FAIL() << "no error";
  } catch (const IoError& error) {
    // Code 2 is the one for a file not found.
    EXPECT_EQ(error.Code(), 2);
  }
}

}  // namespace
}  // namespace tolvane
