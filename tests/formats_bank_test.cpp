// SoundFont 2 banks over hand-built files: the bank ends where its RIFF
// length says, and each sample its headers place in "smpl" is a sound of
// its own there, named, with its rate and loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalog/recognizers.h"
#include "support/field_bytes.h"
#include "support/recognizer_check.h"
#include "support/sf2_bytes.h"
#include "support/temp_dir.h"

namespace tolvane::testing {
namespace {

/// count 16-bit points of a ramp that starts at first.
ByteVector Points(std::size_t count, std::uint16_t first) {
  ByteVector points;
  // Points(3, 5) holds 5, 42 and 79, which makes 6 bytes. Neighbouring points differ, so a sample
  // cut out one point too early or late does not compare equal.
  for (std::size_t i = 0; i < count; ++i) points = Cat({points, L16(first + 37 * i)});
  return points;
}

std::vector<Sf2Sample> ThreeSamples() {
  // Lengths, first values and rates all differ, so samples that were swapped or given each other's
  // header would show.
  return {{"Piano C4", Points(40, 1), 44100},
          {"Flute", Points(25, 900), 22050},
          {"Snare", Points(64, 7000), 32000}};
}

TEST(BankFormatsTest, ABankAtAnOddOffsetListsEachSampleByNameWithItsBytesRateAndLoop) {
  // Fixed seeds give the same junk on each run, so a failure can be repeated.
  std::mt19937 random(31);
  const std::vector<Sf2Sample> samples = ThreeSamples();
  const ByteVector bank = Sf2(samples);
  const ByteVector before = RandomBytes(random, 301);
  const ByteVector bytes = Cat({before, bank, RandomBytes(random, 77)});
  const auto recognizer = RecognizerOf(SoundFormat::Sf2);
  ASSERT_TRUE(SignatureMatches(*recognizer, bytes, before.size()));
  EXPECT_TRUE(recognizer->MayStart(std::span(bank)));
  CountingBytes source(bytes);
  const auto extent = recognizer->Recognize(source, static_cast<std::int64_t>(before.size()));
  ASSERT_TRUE(extent);
  EXPECT_TRUE(KeepsPromises(extent, static_cast<std::int64_t>(before.size()), source.Size()));
  // Just the bank's own length; the 77 random bytes after it must not be counted.
  EXPECT_EQ(extent->size, static_cast<std::int64_t>(bank.size()));
  EXPECT_EQ(extent->end, SoundEnd::Exact);
  EXPECT_EQ(extent->name, "Tolvane bank");
  EXPECT_FALSE(extent->onlyInner);
  ASSERT_EQ(extent->inner.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(samples[i].name);
    const InnerSound& inner = extent->inner[i];
    const std::size_t at = Sf2SampleOffset(samples, i);
    EXPECT_EQ(inner.at, static_cast<std::int64_t>(at));
    EXPECT_EQ(inner.extent.name, samples[i].name);
    // Has to stop the test on a wrong size, since the next line cuts that many bytes out of bank.
    ASSERT_EQ(inner.extent.size, static_cast<std::int64_t>(samples[i].points.size()));
    EXPECT_EQ(ByteVector(bank.begin() + at, bank.begin() + at + inner.extent.size), samples[i].points);
    ASSERT_TRUE(inner.extent.sample);
    const std::int64_t points = inner.extent.size / 2;
    EXPECT_EQ(inner.extent.sample->rate, samples[i].rate);
    // The fixture loops over each sample's second half.
    const std::int64_t start = static_cast<std::int64_t>(at - Sf2SampleOffset(samples, 0)) / 2;
    // The loop is expected relative to the sample, not to the whole sample data. With start 50 and
    // 25 points, (100 + 25) / 2 is 62, and 62 - 50 gives 12, which is half of 25 rounded down.
    EXPECT_EQ(inner.extent.sample->loopStart, (2 * start + points) / 2 - start);
    EXPECT_EQ(inner.extent.sample->loopEnd, points);
  }
}

/// One header field of sample i in Sf2(samples), overwritten.
ByteVector WithHeaderField(const std::vector<Sf2Sample>& samples, std::size_t i,
                           std::size_t field, const ByteVector& value) {
  ByteVector bank = Sf2(samples);
  // The sample headers close the bank, 46 bytes each, with one terminating record after the real
  // ones. For three samples they begin 4 * 46 = 184 bytes before the end. Neither i, field nor the
  // length of value is checked, so they have to stay within the record.
  const std::size_t shdr = bank.size() - 46 * (samples.size() + 1);
  std::copy(value.begin(), value.end(), bank.begin() + shdr + 46 * i + field);
  return bank;
}

struct Case {
  std::string name;
  ByteVector bytes;
  /// nullopt: refused.
  std::optional<SoundEnd> end;
  std::int64_t size = 0;
  std::vector<std::string> samples;
  // The name the fixture gives a bank when the caller passes none.
  std::string bank = "Tolvane bank";
};

std::vector<Case> Cases() {
  const std::vector<Sf2Sample> three = ThreeSamples();
  const ByteVector bank = Sf2(three);
  const auto whole = static_cast<std::int64_t>(bank.size());
  // Ten bytes, or five points, into the third sample, so the headers at the end of the bank are
  // cut away with the rest.
  const std::size_t cut = Sf2SampleOffset(three, 2) + 10;
  ByteVector version3 = bank;
  // The low byte of the major version: 12 bytes of RIFF header, 8 of list header, 4 for "INFO" and
  // 8 of chunk header come before it.
  version3[32] = 3;
  // A believable start and a length of 5000, but only 612 bytes in all and no list where the first
  // should stand.
  ByteVector chance = Cat({Bytes("RIFF"), L32(5000), Bytes("sfbk")});
  std::mt19937 random(32);
  chance = Cat({chance, RandomBytes(random, 600)});
  ByteVector noInfo = bank;
  // Byte 20 is where the first list's type stands, after 12 bytes of RIFF header and 8 of list
  // header.
  std::copy_n("INFX", 4, noInfo.begin() + 20);
  // A header that points nowhere useful costs only its own sample: the bank keeps its full size
  // and exact end, and the other samples stay listed in order.
  return {
      {"three samples", bank, SoundEnd::Exact, whole, {"Piano C4", "Flute", "Snare"}},
      {"one sample of odd length",
       Sf2({{"Odd", Points(3, 5)}}, "Odd"), SoundEnd::Exact,
       static_cast<std::int64_t>(Sf2({{"Odd", Points(3, 5)}}, "Odd").size()), {"Odd"}, "Odd"},
      // Cut inside the third sample: the bank claims its length; its
      // headers, past the end, list nothing.
      {"cut short", ByteVector(bank.begin(), bank.begin() + cut), SoundEnd::Truncated, whole, {}},
      {"a sample in a synthesizer's ROM",
       WithHeaderField(three, 1, 44, L16(0x8001)), SoundEnd::Exact, whole, {"Piano C4", "Snare"}},
      {"a sample past smpl's end", WithHeaderField(three, 0, 24, L32(100000)), SoundEnd::Exact,
       whole, {"Flute", "Snare"}},
      {"a sample of no points", WithHeaderField(three, 2, 24, L32(0)), SoundEnd::Exact, whole,
       {"Piano C4", "Flute"}},
      // Its INAM chunk, last in INFO, is shorter than a list's header.
      {"a one-letter name", Sf2(three, "B"), SoundEnd::Exact,
       static_cast<std::int64_t>(Sf2(three, "B").size()), {"Piano C4", "Flute", "Snare"}, "B"},
      {"sfbk with random bytes after it", chance, std::nullopt, 0, {}},
      {"version 3", version3, std::nullopt, 0, {}},
      {"no INFO list first", noInfo, std::nullopt, 0, {}},
  };
}

TEST(BankFormatsTest, EachCaseEndsWhereItsLengthSaysAndListsTheSamplesItHolds) {
  std::mt19937 random(33);
  const auto recognizer = RecognizerOf(SoundFormat::Sf2);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // An odd length between 1 and 99, so the bank never starts at an even offset.
    const ByteVector before = RandomBytes(random, 2 * (random() % 50) + 1);
    // Junk follows only a complete bank. After the cut one it would stand in for the missing
    // bytes, and the file would no longer end inside the sample.
    const bool tail = c.end == SoundEnd::Exact;
    const ByteVector bytes = Cat({before, c.bytes, tail ? RandomBytes(random, 99) : ByteVector{}});
    const auto offset = static_cast<std::int64_t>(before.size());
    CountingBytes source(bytes);
    const auto extent = recognizer->Recognize(source, offset);
    EXPECT_TRUE(KeepsPromises(extent, offset, source.Size()));
    ASSERT_EQ(extent.has_value(), c.end.has_value()) << (extent ? "recognized" : "refused");
    // For a refused bank the checks end here; MayStart is free to say yes to one, because it sees
    // only the beginning.
    if (!extent) continue;
    // The quick look never refuses what Recognize() takes.
    for (const std::size_t held : {std::size_t{4}, std::size_t{20}, std::size_t{40}}) {
      EXPECT_TRUE(recognizer->MayStart(std::span(c.bytes).first(held))) << held;
    }
    EXPECT_EQ(extent->end, *c.end);
    // For the cut bank this is the length it claims, which is more than the file holds.
    EXPECT_EQ(extent->size, c.size);
    EXPECT_EQ(extent->name, c.bank);
    std::vector<std::string> names;
    for (const InnerSound& inner : extent->inner) names.push_back(inner.extent.name);
    EXPECT_EQ(names, c.samples);
  }
}

TEST(BankFormatsTest, DamagedBanksGiveSoundAnswers) {
  std::mt19937 random(34);
  // Recognizers of all formats are run over the damaged bytes, not only the one for banks.
  const auto recognizers = MakeRecognizers(FormatSet::All());
  const ByteVector bank = Sf2(ThreeSamples());
  for (int round = 0; round < 200; ++round) {
    ByteVector bytes = Cat({Bytes("\x01junk"), bank});
    const std::size_t changes = 1 + random() % 6;
    for (std::size_t i = 0; i < changes; ++i) {
      // Skips the 5 bytes of junk in front, so each change falls inside the bank.
      bytes[5 + random() % bank.size()] = static_cast<std::uint8_t>(random());
    }
    // Takes off 0 to 63 bytes. The headers fill the last 184, so a cut shortens them but never
    // reaches the sample data.
    bytes.resize(bytes.size() - random() % 64);
    ExpectSoundAnswersEverywhere(recognizers, bytes, "sf2", 16);
  }
}

}  // namespace
}  // namespace tolvane::testing
