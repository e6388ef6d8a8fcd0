// The tracker modules (FastTracker 2 XM, Impulse Tracker IT) over hand-built
// files: their ends from their pattern, instrument and sample tables, at an
// odd offset among random bytes, cut short and damaged; libopenmpt, which
// plays them, judges that each file is the module it is meant to be.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "catalog/recognizers.h"
#include "support/field_bytes.h"
#include "support/module_bytes.h"
#include "support/recognizer_check.h"
#include "support/temp_dir.h"

namespace tolvane::testing {
namespace {

// --- FastTracker 2 -------------------------------------------------------------

struct XmSample {
  ByteVector data = Ramp(100);
  bool wide = false;  // 16-bit: data holds two bytes a sample
};

struct XmFields {
  std::string tag = "Extended Module: ";
  std::string title = "tolvane";
  std::uint16_t version = 0x0104;
  std::uint16_t orders = 2;
  std::uint16_t channels = 4;
  /// Each pattern's rows; each has a note on its first row.
  std::vector<std::uint16_t> patterns{64, 32};
  /// Each instrument's samples (none: an empty instrument).
  std::vector<std::vector<XmSample>> instruments{{XmSample{}, XmSample{Ramp(64), true}}, {}};
};

/// A pattern of rows, 4 channels: C-4 of instrument 1 on the first row,
/// packed; every other note empty.
ByteVector XmPattern(std::uint16_t rows, std::uint16_t channels) {
  ByteVector packed{0x83, 49, 1};
  packed.resize(3 + static_cast<std::size_t>(rows) * channels - 1, 0x80);
  return Cat({L32(9), {0}, L16(rows), L16(packed.size()), packed});
}

ByteVector XmInstrument(const std::vector<XmSample>& samples) {
  if (samples.empty()) return Cat({L32(29), Text("empty", 22), {0}, L16(0)});
  // Sample header size, key map, envelopes and their settings, fade-out,
  // reserved: 263 bytes in all.
  ByteVector header = Cat({L32(263),
                           Text("instrument", 22),
                           {0},
                           L16(samples.size()),
                           L32(40),
                           Run(96),
                           Run(96),
                           Run(14),
                           L16(0x100),
                           Run(22)});
  ByteVector data;
  for (const XmSample& sample : samples) {
    header = Cat({header,
                  L32(sample.data.size()),
                  L32(0),
                  L32(0),
                  {64, 0, static_cast<std::uint8_t>(sample.wide ? 0x10 : 0), 0x80, 0, 0},
                  Text("sample", 22)});
    data = Cat({data, sample.data});
  }
  return Cat({header, data});
}

ByteVector Xm(const XmFields& f = {}) {
  ByteVector orders(256, 0);
  for (std::size_t i = 0; i < f.orders && i < f.patterns.size(); ++i) {
    orders[i] = static_cast<std::uint8_t>(i);
  }
  ByteVector bytes = Cat({Bytes(f.tag),
                          Text(f.title, 20),
                          {0x1A},
                          Text("FastTracker v2.00", 20),
                          L16(f.version),
                          L32(276),
                          L16(f.orders),
                          L16(0),
                          L16(f.channels),
                          L16(f.patterns.size()),
                          L16(f.instruments.size()),
                          L16(1),
                          L16(6),
                          L16(125),
                          orders});
  for (const std::uint16_t rows : f.patterns) bytes = Cat({bytes, XmPattern(rows, f.channels)});
  for (const auto& samples : f.instruments) bytes = Cat({bytes, XmInstrument(samples)});
  return bytes;
}

// --- Impulse Tracker -------------------------------------------------------------

struct ItSample {
  std::uint32_t length = 100;  // in samples
  std::uint8_t flags = 0x01;   // data there; 0x02 16-bit, 0x04 stereo, 0x08 compressed
  std::uint8_t convert = 1;    // signed; 0xFF ModPlug's ADPCM
  /// The data as stored (for compressed samples, their blocks).
  ByteVector data = Ramp(100);
};

/// Impulse Tracker's compression of an 8-bit channel of count silent
/// samples, in blocks of 0x8000 samples: at the start width of 9 bits a
/// sample, each a zero delta.
ByteVector SilentCompressed(std::uint32_t count) {
  ByteVector blocks;
  for (std::uint32_t left = count; left > 0; left -= std::min<std::uint32_t>(left, 0x8000)) {
    const std::size_t bytes = (std::min<std::uint32_t>(left, 0x8000) * 9 + 7) / 8;
    blocks = Cat({blocks, L16(bytes), Run(bytes)});
  }
  return blocks;
}

struct ItFields {
  std::string tag = "IMPM";
  std::string title = "tolvane";
  std::uint8_t firstPan = 32;
  std::uint8_t firstVolume = 64;
  std::string message = "made by hand";
  std::uint16_t special = 1;  // a message
  /// Each pattern's rows, 0 for an empty pattern (offset 0).
  std::vector<std::uint16_t> patterns{64, 0};
  std::vector<ItSample> samples{ItSample{},
                                ItSample{.length = 50, .flags = 0x07, .data = Ramp(200)}};
  /// Where the blocks after the tables go: the samples' data last (the
  /// order Impulse Tracker writes them in), or first.
  bool dataFirst = false;
  /// An offset to use in place of the first sample header's.
  std::optional<std::uint32_t> firstSampleAt{};
};

/// A pattern of rows: C-5 of instrument 1 in channel 1 on the first row.
ByteVector ItPattern(std::uint16_t rows) {
  ByteVector packed{0x81, 0x03, 60, 1, 0};
  packed.resize(packed.size() + rows - 1, 0);
  return Cat({L16(packed.size()), L16(rows), Run(4), packed});
}

/// An instrument of 554 bytes whose every note plays sample 1.
ByteVector ItInstrument() {
  ByteVector keyboard;
  for (std::uint8_t note = 0; note < 120; ++note) keyboard = Cat({keyboard, {note, 1}});
  return Cat({Bytes("IMPI"),
              Text("", 12),
              {0, 0, 0, 0},
              L16(256),
              {0, 0, 128, 32 | 128, 0, 0},
              L16(0x0214),
              {1, 0},
              Text("instrument", 26),
              {0, 0, 0, 0},
              L16(0),
              keyboard,
              Run(3 * 82),
              Run(4)});
}

ByteVector ItSampleHeader(const ItSample& sample, std::uint32_t dataAt) {
  return Cat({Bytes("IMPS"),
              Text("", 12),
              {0, 64, sample.flags, 64},
              Text("sample", 26),
              {sample.convert, 32},
              L32(sample.length),
              L32(0),
              L32(0),
              L32(8363),
              L32(0),
              L32(0),
              L32(dataAt),
              {0, 0, 0, 0}});
}

ByteVector It(const ItFields& f = {}) {
  const std::uint16_t orders = 2;
  const std::size_t instruments = 1;
  const std::size_t tables =
      192 + orders + 4 * (instruments + f.samples.size() + f.patterns.size());
  // The blocks in the order they are written, each at the offset it gets.
  std::vector<ByteVector> blocks;
  std::size_t at = tables;
  const auto place = [&](const ByteVector& block) {
    blocks.push_back(block);
    const std::size_t placed = at;
    at += block.size();
    return static_cast<std::uint32_t>(placed);
  };
  std::vector<std::uint32_t> dataAt(f.samples.size());
  if (f.dataFirst) {
    for (std::size_t i = 0; i < f.samples.size(); ++i) dataAt[i] = place(f.samples[i].data);
  }
  const std::uint32_t messageAt = place(Bytes(f.message));
  const std::uint32_t instrumentAt = place(ItInstrument());
  std::vector<std::uint32_t> headerAt;
  const std::size_t headersFrom = at;
  for (std::size_t i = 0; i < f.samples.size(); ++i) headerAt.push_back(at + 80 * i);
  at += 80 * f.samples.size();
  std::vector<std::uint32_t> patternAt;
  for (const std::uint16_t rows : f.patterns)
    patternAt.push_back(rows == 0 ? 0 : place(ItPattern(rows)));
  if (!f.dataFirst) {
    for (std::size_t i = 0; i < f.samples.size(); ++i) dataAt[i] = place(f.samples[i].data);
  }
  ByteVector headers;
  for (std::size_t i = 0; i < f.samples.size(); ++i) {
    headers = Cat({headers, ItSampleHeader(f.samples[i], dataAt[i])});
  }
  if (f.firstSampleAt) headerAt[0] = *f.firstSampleAt;
  ByteVector bytes = Cat({Bytes(f.tag),
                          Text(f.title, 26),
                          {0x04, 0x10},
                          L16(orders),
                          L16(instruments),
                          L16(f.samples.size()),
                          L16(f.patterns.size()),
                          L16(0x0214),
                          L16(0x0214),
                          L16(0x0D),
                          L16(f.special),
                          {128, 48, 6, 125, 128, 0},
                          L16(f.message.size()),
                          L32(messageAt),
                          L32(0),
                          {f.firstPan},
                          Run(63, 32),
                          {f.firstVolume},
                          Run(63, 64),
                          {0, 255},
                          L32(instrumentAt)});
  for (const std::uint32_t offset : headerAt) bytes = Cat({bytes, L32(offset)});
  for (const std::uint32_t offset : patternAt) bytes = Cat({bytes, L32(offset)});
  // The sample headers go where their offsets said, between the blocks.
  std::size_t written = tables;
  for (const ByteVector& block : blocks) {
    if (written == headersFrom) {
      bytes = Cat({bytes, headers});
      written += headers.size();
    }
    bytes = Cat({bytes, block});
    written += block.size();
  }
  if (written == headersFrom) bytes = Cat({bytes, headers});
  return bytes;
}

// --- Verdicts ----------------------------------------------------------------

struct Expected {
  std::int64_t size;
  SoundEnd end = SoundEnd::Exact;
  /// The title, as the find is named.
  std::string name = "tolvane";
};

struct Case {
  const char* name;
  SoundFormat format;
  ByteVector bytes;
  std::optional<Expected> expected;
  /// Where the candidate, its tag, lies in bytes: where the sound starts
  /// unless its tag lies inside its header.
  std::int64_t tagAt = 0;
};

constexpr auto kTruncated = SoundEnd::Truncated;
constexpr std::int64_t kModTag = 1080;

std::int64_t SizeOf(const ByteVector& bytes) { return static_cast<std::int64_t>(bytes.size()); }

ByteVector Cut(ByteVector bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

std::vector<Case> Cases() {
  using F = SoundFormat;
  const ByteVector xm = Xm();
  const ByteVector it = It();
  const ItSample compressed{.length = 70000, .flags = 0x09, .data = SilentCompressed(70000)};
  const ItSample adpcm{.length = 99, .flags = 0x01, .convert = 0xFF, .data = Run(16 + 50)};
  const ByteVector xmEndingInData = Xm({.instruments = {{XmSample{}}}});
  const ByteVector mod = Mod();
  const ByteVector beyondSong = Mod({.orders = {0, 1, 0, 0, 0, 3}});
  const ByteVector eight = Mod({.tag = "8CHN", .channels = 8});
  const ByteVector six = Mod({.tag = "6CHN", .channels = 6});
  return {
      {"mod", F::Mod, mod, Expected{SizeOf(mod)}, kModTag},
      {"mod tagged FLT4", F::Mod, Mod({.tag = "FLT4"}), Expected{SizeOf(mod)}, kModTag},
      {"mod of 8 channels", F::Mod, eight, Expected{SizeOf(eight)}, kModTag},
      {"mod of 6 channels", F::Mod, six, Expected{SizeOf(six)}, kModTag},
      {"mod, a pattern named past the song", F::Mod, beyondSong,
       Expected{SizeOf(beyondSong)}, kModTag},
      {"mod untitled", F::Mod, Mod({.title = ""}), Expected{SizeOf(mod), {}, ""}, kModTag},
      {"mod, its last sample cut", F::Mod, Cut(mod, 10), Expected{SizeOf(mod), kTruncated},
       kModTag},
      {"mod, its patterns cut", F::Mod, Cut(mod, 200 + 1024), Expected{SizeOf(mod), kTruncated},
       kModTag},
      {"mod of volume 65", F::Mod, Mod({.samples = {{.volume = 65}}}), std::nullopt, kModTag},
      {"mod of finetune 16", F::Mod, Mod({.samples = {{.finetune = 16}}}), std::nullopt, kModTag},
      {"mod of no song", F::Mod, Mod({.songLength = 0}), std::nullopt, kModTag},
      {"mod of a song of 129", F::Mod, Mod({.songLength = 129}), std::nullopt, kModTag},
      {"mod, order 128", F::Mod, Mod({.orders = {0, 128}}), std::nullopt, kModTag},
      {"mod of no samples", F::Mod, Mod({.samples = {}}), std::nullopt, kModTag},
      {"mod, a cell of sample 32", F::Mod, Mod({.firstCell = 0x20}), std::nullopt, kModTag},
      {"mod whose start would lie before the file's", F::Mod,
       ByteVector(mod.begin() + 100, mod.end()), std::nullopt, kModTag - 100},
      // XM: the header's size, each pattern's header and data, each
      // instrument's header, sample headers and data.
      {"xm of two samples", F::Xm, xm, Expected{SizeOf(xm)}},
      {"xm titled in full, blanks after", F::Xm, Xm({.title = "Twenty letters long "}),
       Expected{SizeOf(xm), {}, "Twenty letters long"}},
      {"xm titled with bytes beyond ASCII", F::Xm, Xm({.title = "caf\xE9\x01"}),
       Expected{SizeOf(xm), {}, "caf??"}},
      {"xm untitled", F::Xm, Xm({.title = ""}), Expected{SizeOf(xm), {}, ""}},
      {"xm, lower-case tag", F::Xm, Xm({.tag = "Extended module: "}), Expected{SizeOf(xm)}},
      {"xm without instruments", F::Xm, Xm({.instruments = {}}),
       Expected{SizeOf(Xm({.instruments = {}}))}},
      {"xm without patterns", F::Xm, Xm({.patterns = {}}), Expected{SizeOf(Xm({.patterns = {}}))}},
      {"xm, its last sample cut", F::Xm, Cut(xmEndingInData, 10),
       Expected{SizeOf(xmEndingInData), kTruncated}},
      {"xm, the samples before an instrument cut", F::Xm, Cut(xm, 29 + 64 + 30),
       Expected{SizeOf(xm) - 29, kTruncated}},
      {"xm, a sample header cut", F::Xm, Cut(xm, 29 + 164 + 20),
       Expected{SizeOf(xm) - 213, kTruncated}},
      {"xm version 1.03", F::Xm, Xm({.version = 0x0103}), std::nullopt},
      {"xm of no orders", F::Xm, Xm({.orders = 0}), std::nullopt},
      {"xm of 129 channels", F::Xm, Xm({.channels = 129}), std::nullopt},
      {"xm, a pattern of 257 rows", F::Xm, Xm({.patterns = {64, 257}}), std::nullopt},
      {"extended instrument", F::Xm, Xm({.tag = "Extended Instrument: "}), std::nullopt},
      // IT: the end of its farthest block.
      {"it", F::It, it, Expected{SizeOf(it)}},
      {"it titled in full", F::It, It({.title = "Twenty-six letters, no NUL"}),
       Expected{SizeOf(it), {}, "Twenty-six letters, no NUL"}},
      {"it, sample data before the other blocks", F::It, It({.dataFirst = true}),
       Expected{SizeOf(It({.dataFirst = true}))}},
      {"it without a message", F::It, It({.special = 0}), Expected{SizeOf(it)}},
      {"it, a compressed sample", F::It, It({.samples = {compressed}}),
       Expected{SizeOf(It({.samples = {compressed}}))}},
      {"it, an ADPCM sample", F::It, It({.samples = {adpcm}}),
       Expected{SizeOf(It({.samples = {adpcm}}))}},
      {"it, its last sample cut", F::It, Cut(it, 10), Expected{SizeOf(it), kTruncated}},
      {"it, a compressed sample cut", F::It, Cut(It({.samples = {compressed}}), 10),
       Expected{SizeOf(It({.samples = {compressed}})), kTruncated}},
      {"it, a sample header inside the tables", F::It, It({.firstSampleAt = 200}), std::nullopt},
      {"it, a sample header that is none", F::It, It({.firstSampleAt = 192 + 2 + 4 * 5}),
       std::nullopt},
      {"it, a channel panned to 65", F::It, It({.firstPan = 65}), std::nullopt},
      {"it, a channel at volume 65", F::It, It({.firstVolume = 65}), std::nullopt},
      {"it, a channel off", F::It, It({.firstPan = 32 | 0x80}), Expected{SizeOf(it)}},
      {"it, a channel in surround", F::It, It({.firstPan = 100}), Expected{SizeOf(it)}},
  };
}

TEST(ModuleFormatsTest, EachCaseEndsWhereItsTablesSay) {
  std::mt19937 random(17);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto recognizer = RecognizerOf(c.format);
    const ByteVector before = RandomBytes(random, 2 * (random() % 50) + 1);
    const bool tail = c.expected && c.expected->end == SoundEnd::Exact;
    const ByteVector bytes = Cat({before, c.bytes, tail ? RandomBytes(random, 99) : ByteVector{}});
    const auto offset = static_cast<std::int64_t>(before.size()) + c.tagAt;
    ASSERT_TRUE(SignatureMatches(*recognizer, bytes, static_cast<std::size_t>(offset)));
    CountingBytes source(bytes);
    const auto extent = recognizer->Recognize(source, offset);
    EXPECT_TRUE(KeepsPromises(extent, offset, source.Size()));
    ASSERT_EQ(extent.has_value(), c.expected.has_value()) << (extent ? "recognized" : "refused");
    if (!extent) continue;
    EXPECT_EQ(extent->lead, c.tagAt);
    EXPECT_EQ(extent->size, c.expected->size);
    EXPECT_EQ(extent->end, c.expected->end);
    EXPECT_EQ(extent->name, c.expected->name);
    const std::span<const std::uint8_t> there =
        std::span(bytes).subspan(static_cast<std::size_t>(offset));
    for (const std::size_t held :
         {std::size_t{4}, std::size_t{30}, std::size_t{200}, there.size()}) {
      EXPECT_TRUE(recognizer->MayStart(there.first(std::min(held, there.size())))) << held;
    }
  }
}

// --- libopenmpt's view ------------------------------------------------------------

/// What libopenmpt makes of bytes.
struct OpenMptView {
  bool loaded = false;
  std::string type;
  std::string title;
  int samples = 0;
  int instruments = 0;
  int patterns = 0;
  std::string warnings;
};

OpenMptView ViewOf(const ByteVector& bytes) {
  OpenMptView view;
  int error = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), &openmpt_log_func_silent, nullptr, &openmpt_error_func_ignore,
      nullptr, &error, nullptr, nullptr);
  if (module == nullptr) return view;
  view.loaded = true;
  const auto metadata = [&](const char* key) {
    const char* value = openmpt_module_get_metadata(module, key);
    std::string text = value != nullptr ? value : "";
    openmpt_free_string(value);
    return text;
  };
  view.type = metadata("type");
  view.title = metadata("title");
  view.warnings = metadata("warnings");
  view.samples = openmpt_module_get_num_samples(module);
  view.instruments = openmpt_module_get_num_instruments(module);
  view.patterns = openmpt_module_get_num_patterns(module);
  openmpt_module_destroy(module);
  return view;
}

// The hand-built modules are the modules they are meant to be: libopenmpt
// loads them with their samples, instruments and patterns and no warning,
// and the recognizers find them whole. (It loads one cut short without a
// warning too, so it cannot judge where one ends.)
TEST(ModuleFormatsTest, LibopenmptLoadsEachHandBuiltModuleAsBuilt) {
  struct Module {
    const char* name;
    ByteVector bytes;
    const char* type;
    int samples;
    int instruments;
    int patterns;
    std::int64_t tagAt = 0;
  };
  const std::vector<Module> modules{
      {"xm", Xm(), "xm", 2, 2, 2},
      {"mod", Mod(), "mod", 31, 0, 2, kModTag},
      {"mod of 8 channels, a pattern named past the song",
       Mod({.tag = "8CHN", .channels = 8, .orders = {0, 1, 0, 0, 0, 3}}), "mod", 31, 0, 4, kModTag},
      {"it", It(), "it", 2, 1, 2},
      {"it, a compressed sample",
       It({.samples = {{.length = 70000, .flags = 0x09, .data = SilentCompressed(70000)}}}), "it",
       1, 1, 2},
  };
  for (const Module& module : modules) {
    SCOPED_TRACE(module.name);
    const OpenMptView whole = ViewOf(module.bytes);
    ASSERT_TRUE(whole.loaded);
    EXPECT_EQ(whole.type, module.type);
    EXPECT_EQ(whole.samples, module.samples);
    EXPECT_EQ(whole.instruments, module.instruments);
    EXPECT_EQ(whole.patterns, module.patterns);
    EXPECT_EQ(whole.warnings, "");
    MemoryBytes source(module.bytes);
    const auto extent =
        RecognizerOf(FormatNamed(module.type).value())->Recognize(source, module.tagAt);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->lead, module.tagAt);
    EXPECT_EQ(extent->size, SizeOf(module.bytes));
    EXPECT_EQ(extent->end, SoundEnd::Exact);
    EXPECT_EQ(extent->name, whole.title);
  }
}

// Every case with a few of its first bytes changed, and cut short: whatever
// a recognizer answers at any offset keeps its promises, and it reads no
// more than a walk over the bytes needs.
// One test per module, so that each stays within a test's time also where
// every read is checked (the sanitizer build).
class DamagedModules : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedModules, GiveSoundAnswers) {
  std::mt19937 random(18);
  const auto recognizers = MakeRecognizers(FormatSet::All());
  const Case& c = GetParam();
  for (int round = 0; round < 30; ++round) {
    ByteVector bytes = Cat({Bytes("\x01junk"), c.bytes});
    const std::size_t changes = 1 + random() % 6;
    for (std::size_t i = 0; i < changes; ++i) {
      bytes[5 + random() % std::min<std::size_t>(c.bytes.size(), 400)] =
          static_cast<std::uint8_t>(random());
    }
    bytes.resize(bytes.size() - random() % std::min<std::size_t>(bytes.size(), 64));
    ExpectSoundAnswersEverywhere(recognizers, bytes, c.name, 16);
  }
}

INSTANTIATE_TEST_SUITE_P(EachModule, DamagedModules, ::testing::ValuesIn(Cases()));

}  // namespace
}  // namespace tolvane::testing
