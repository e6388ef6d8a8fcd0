// The music and game-sound formats over hand-built files: Standard MIDI
// Files and RIFF RMID, XMIDI, DMX MUS scores and Doom's digital sounds. Each
// at an odd offset among random bytes, cut short, damaged, and lying about
// its lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "catalog/recognizers.h"
#include "support/field_bytes.h"
#include "support/recognizer_check.h"
#include "support/temp_dir.h"
#include "support/wad_bytes.h"

namespace tolvane::testing {
namespace {

// --- The formats, built from their fields -------------------------------

/// An MThd chunk: format, track count and division as given.
ByteVector MThd(std::uint16_t format, std::uint16_t tracks, std::uint16_t division = 96,
                std::uint32_t length = 6) {
  return Cat({Bytes("MThd"), B32(length), B16(format), B16(tracks), B16(division)});
}

/// A track that sets the tempo, plays middle C for a quarter note and
/// ends: 27 bytes with its header.
const ByteVector kTrackEvents{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500 000 us
                              0x00, 0x90, 0x3C, 0x40,                    // note on
                              0x60, 0x80, 0x3C, 0x40,                    // 96 ticks, note off
                              0x00, 0xFF, 0x2F, 0x00};                   // end of track

/// A chunk of the IFF kind SMF uses: tag, big-endian length (as given, or
/// the body's), body.
ByteVector BeChunk(const std::string& tag, const ByteVector& body,
                   std::optional<std::uint32_t> length = std::nullopt) {
  return Cat({Bytes(tag), B32(length.value_or(static_cast<std::uint32_t>(body.size()))), body});
}

ByteVector MTrk(std::optional<std::uint32_t> length = std::nullopt) {
  return BeChunk("MTrk", kTrackEvents, length);
}

/// A track of kTrackEvents after the events given, at tick 0 or later.
ByteVector MTrkAfter(const ByteVector& first) {
  return BeChunk("MTrk", Cat({first, kTrackEvents}));
}

/// A meta event at tick 0 of the type, its text's length as given or the text's.
ByteVector Meta(std::uint8_t type, const std::string& text,
                std::optional<std::uint8_t> length = std::nullopt) {
  return Cat({{0x00, 0xFF, type, length.value_or(static_cast<std::uint8_t>(text.size()))},
              Bytes(text)});
}

/// A format 1 file of two tracks: 14 + 2 * 27 = 68 bytes.
ByteVector TwoTracks() { return Cat({MThd(1, 2), MTrk(), MTrk()}); }

/// A RIFF chunk, little-endian, its body padded to even length.
ByteVector LeChunk(const std::string& tag, const ByteVector& body,
                   std::optional<std::uint32_t> length = std::nullopt) {
  ByteVector chunk =
      Cat({Bytes(tag), L32(length.value_or(static_cast<std::uint32_t>(body.size()))), body});
  if (body.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

/// A RIFF RMID of the chunks, its length as given or theirs.
ByteVector Rmid(const ByteVector& chunks, std::optional<std::uint32_t> length = std::nullopt) {
  return Cat({Bytes("RIFF"), L32(length.value_or(static_cast<std::uint32_t>(4 + chunks.size()))),
              Bytes("RMID"), chunks});
}

/// An IFF group chunk: tag, big-endian length (as given, or that of the
/// type and body), type, body, and a pad byte after an odd body.
ByteVector Group(const std::string& tag, const std::string& type, const ByteVector& body,
                 std::optional<std::uint32_t> length = std::nullopt) {
  ByteVector chunk = Cat({Bytes(tag), B32(length.value_or(4 + body.size())), Bytes(type), body});
  if (body.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

/// A FORM XDIR counting the sequences: 22 bytes.
ByteVector Xdir(std::uint16_t sequences, const std::string& chunk = "INFO") {
  return Group("FORM", "XDIR", BeChunk(chunk, L16(sequences)));
}

/// A FORM XMID: one timbre, then a note and the end of track, the events of
/// odd length when odd (41 or 40 bytes unpadded).
ByteVector Sequence(bool odd = false) {
  ByteVector events{0x90, 0x3C, 0x40, 0x60, 0x60, 0xFF, 0x2F, 0x00};
  if (odd) events.insert(events.begin(), 0x7F);  // a delay
  return Group("FORM", "XMID",
               Cat({BeChunk("TIMB", Cat({L16(1), {0, 0}})), BeChunk("EVNT", events)}));
}

ByteVector Catalogue(const std::vector<ByteVector>& sequences,
                     std::optional<std::uint32_t> length = std::nullopt) {
  ByteVector body;
  for (const ByteVector& sequence : sequences) body = Cat({body, sequence});
  return Group("CAT ", "XMID", body, length);
}

struct MusFields {
  std::vector<std::uint16_t> instruments{0, 30, 135};
  /// Play middle C on channel 0 at volume 127, wait 70 ticks, release it,
  /// end the score.
  ByteVector score{0x90, 0xBC, 0x7F, 0x46, 0x00, 0x3C, 0x60};
  std::optional<std::uint16_t> scoreLength{};  // the score's size unless given
  std::optional<std::uint16_t> scoreStart{};   // right after the instruments unless given
  std::uint16_t primary = 2;
  std::uint16_t secondary = 0;
  /// How many of the instruments are there (all unless given).
  std::optional<std::size_t> held{};
};

/// A MUS file: 16 + 2 * 3 + 7 = 29 bytes by default.
ByteVector Mus(const MusFields& f = {}) {
  const auto start = static_cast<std::uint16_t>(16 + 2 * f.instruments.size());
  ByteVector bytes = Cat({Bytes("MUS\x1A"), L16(f.scoreLength.value_or(f.score.size())),
                          L16(f.scoreStart.value_or(start)), L16(f.primary), L16(f.secondary),
                          L16(f.instruments.size()), L16(0)});
  for (std::size_t i = 0; i < f.held.value_or(f.instruments.size()); ++i) {
    bytes = Cat({bytes, L16(f.instruments[i])});
  }
  if (!f.held) bytes = Cat({bytes, f.score});
  return bytes;
}

/// One cycle of a quiet wave around the silence of 8-bit unsigned samples.
const ByteVector kCycle{0x80, 0x90, 0xA0, 0x90, 0x80, 0x70, 0x60, 0x70};

ByteVector Cycles(int count) {
  ByteVector samples;
  for (int i = 0; i < count; ++i) samples = Cat({samples, kCycle});
  return samples;
}

struct DmxFields {
  ByteVector samples = Cycles(8);  // 64 bytes
  std::uint16_t rate = 11025;
  std::optional<std::uint32_t> count{};   // the samples' and the pads' unless given
  std::optional<std::uint8_t> leadIn{};   // the first sample unless given
  std::optional<std::uint8_t> leadOut{};  // the last sample unless given
};

/// A Doom sound lump: 8 + 16 + 64 + 16 = 104 bytes by default.
ByteVector Dmx(const DmxFields& f = {}) {
  return Cat({{3, 0},
              L16(f.rate),
              L32(f.count.value_or(f.samples.size() + 32)),
              Run(16, f.leadIn.value_or(f.samples.front())),
              f.samples,
              Run(16, f.leadOut.value_or(f.samples.back()))});
}

/// The instrument numbers MUS has: 175.
std::vector<std::uint16_t> EveryMusInstrument() {
  std::vector<std::uint16_t> all;
  for (std::uint16_t i = 0; i < 128; ++i) all.push_back(i);
  for (std::uint16_t i = 135; i <= 181; ++i) all.push_back(i);
  return all;
}

std::vector<std::uint16_t> Cat16(std::vector<std::uint16_t> a,
                                 const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- Verdicts ----------------------------------------------------------------

struct Expected {
  std::int64_t size;
  SoundEnd end = SoundEnd::Exact;
  std::string codec = "";
  bool noted = false;
  std::string name = "";
};

struct Case {
  const char* name;
  SoundFormat format;
  ByteVector bytes;
  std::optional<Expected> expected;
};

constexpr auto kTruncated = SoundEnd::Truncated;

std::vector<Case> Cases() {
  using F = SoundFormat;
  const std::int64_t two = static_cast<std::int64_t>(TwoTracks().size());
  const ByteVector smf0 = Cat({MThd(0, 1), MTrk()});
  const std::int64_t sequence = static_cast<std::int64_t>(Sequence().size());
  const std::int64_t odd = static_cast<std::int64_t>(Sequence(true).size());
  return {
      // Standard MIDI Files: the header, then the tracks it announces.
      {"smf of two tracks", F::Midi, TwoTracks(), Expected{68}},
      {"smf format 0", F::Midi, smf0, Expected{41}},
      // Named by the sequence or track name among the first track's events
      // at tick 0, never by a later track's or one after a note.
      {"smf named", F::Midi, Cat({MThd(1, 2), MTrkAfter(Meta(3, "Level 1")), MTrk()}),
       Expected{68 + 11, {}, "", false, "Level 1"}},
      {"smf named after its copyright and a sysex", F::Midi,
       Cat({MThd(0, 1),
            MTrkAfter(Cat({Meta(2, "(c) 1994"), {0x00, 0xF0, 0x02, 0x7E, 0xF7}, Meta(3, "E1M1")}))}),
       Expected{41 + 12 + 5 + 8, {}, "", false, "E1M1"}},
      {"smf named in its second track only", F::Midi,
       Cat({MThd(1, 2), MTrk(), MTrkAfter(Meta(3, "Bass"))}), Expected{68 + 8}},
      {"smf, its name after a note", F::Midi,
       Cat({MThd(0, 1), MTrkAfter(Cat({{0x00, 0x90, 0x3C, 0x40}, Meta(3, "Late")}))}),
       Expected{41 + 4 + 8}},
      {"smf, its name later than tick 0", F::Midi,
       Cat({MThd(0, 1), MTrkAfter(Cat({{0x10, 0xFF, 0x03, 0x04}, Bytes("Late")}))}),
       Expected{41 + 8}},
      {"smf, its name's length past the track's start", F::Midi,
       Cat({MThd(0, 1), MTrkAfter(Meta(3, "x", 250))}), Expected{41 + 5}},
      {"smf format 2 of three", F::Midi, Cat({MThd(2, 3), MTrk(), MTrk(), MTrk()}),
       Expected{14 + 3 * 27}},
      {"smf at 25 frames a second", F::Midi, Cat({MThd(0, 1, 0xE728), MTrk()}), Expected{41}},
      {"smf, a chunk of another type between tracks", F::Midi,
       Cat({MThd(1, 2), MTrk(), BeChunk("XFIH", Bytes("abc")), MTrk()}), Expected{68 + 11}},
      {"smf, a chunk of another type before its tracks", F::Midi,
       Cat({MThd(1, 2), BeChunk("XFIH", Run(12)), MTrk(), MTrk()}), Expected{68 + 20}},
      {"smf, a chunk of another type past the end before its tracks", F::Midi,
       Cat({MThd(1, 2), BeChunk("XFIH", Run(12), 1000), MTrk(), MTrk()}), std::nullopt},
      {"smf, then more chunks", F::Midi, Cat({TwoTracks(), MTrk(), BeChunk("XFKM", Run(4))}),
       Expected{68}},
      {"smf last track past the end", F::Midi, Cat({MThd(1, 2), MTrk(), MTrk(1000)}),
       Expected{14 + 27 + 8 + 1000, kTruncated}},
      {"smf ends after one of two tracks", F::Midi, Cat({MThd(1, 2), MTrk()}),
       Expected{41, kTruncated}},
      {"smf header alone", F::Midi, MThd(1, 2), Expected{14, kTruncated}},
      {"smf, a track header cut", F::Midi, Cat({MThd(1, 2), MTrk(), Bytes("MTr")}),
       Expected{44, kTruncated}},
      {"smf, bytes that are no chunk after one of two tracks", F::Midi,
       Cat({MThd(1, 2), MTrk(), Run(16, 0x81)}), Expected{41, {}, "", true}},
      {"smf, bytes that are no chunk first", F::Midi, Cat({MThd(1, 2), Run(80, 0x81)}),
       std::nullopt},
      {"smf header of 7 bytes", F::Midi, Cat({MThd(1, 2, 96, 7), Run(1), MTrk(), MTrk()}),
       std::nullopt},
      {"smf format 3", F::Midi, Cat({MThd(3, 2), MTrk(), MTrk()}), std::nullopt},
      {"smf format 0 of two tracks", F::Midi, Cat({MThd(0, 2), MTrk(), MTrk()}), std::nullopt},
      {"smf of no tracks", F::Midi, Cat({MThd(1, 0), MTrk()}), std::nullopt},
      {"smf division 0", F::Midi, Cat({MThd(0, 1, 0), MTrk()}), std::nullopt},
      {"smf at -26 frames a second", F::Midi, Cat({MThd(0, 1, 0xE628), MTrk()}), std::nullopt},
      // RIFF RMID: the whole RIFF, padded, with an SMF in its data chunk.
      {"rmid", F::Midi, Rmid(LeChunk("data", TwoTracks())), Expected{12 + 8 + two, {}, "rmid"}},
      {"rmid of odd length, padded", F::Midi, Rmid(LeChunk("data", smf0), 4 + 8 + 41),
       Expected{12 + 8 + 42, {}, "rmid"}},
      {"rmid, a list chunk before data", F::Midi,
       Rmid(Cat({LeChunk("LIST", Bytes("INFOxyz")), LeChunk("data", TwoTracks())})),
       Expected{12 + 16 + 8 + two, {}, "rmid"}},
      {"rmid past the end", F::Midi, Rmid(LeChunk("data", TwoTracks()), 5000),
       Expected{5008, kTruncated, "rmid"}},
      {"rmid, its SMF header cut", F::Midi,
       Cat({Bytes("RIFF"), L32(5000), Bytes("RMIDdata"), L32(4000), Bytes("MThd\0\0")}),
       std::nullopt},
      {"rmid cut before its data", F::Midi,
       Rmid(Cat({LeChunk("LIST", Bytes("INFOxyz")), Bytes("da")}), 5000), std::nullopt},
      {"rmid without data", F::Midi, Rmid(LeChunk("LIST", Bytes("INFOxyzw"))), std::nullopt},
      {"rmid whose data is no SMF", F::Midi, Rmid(LeChunk("data", Run(68, 1))), std::nullopt},
      {"rmid whose data chunk runs past it", F::Midi, Rmid(LeChunk("data", TwoTracks()), 30),
       std::nullopt},
      {"riff of a wave", F::Midi,
       Cat({Bytes("RIFF"), L32(40), Bytes("WAVEfmt "), L32(16), Run(16), Bytes("data"), L32(4),
            Run(4)}),
       std::nullopt},
      // XMIDI: a directory and its catalogue, or one sequence alone.
      {"xmi of one sequence", F::Xmi, Cat({Xdir(1), Catalogue({Sequence()})}),
       Expected{22 + 12 + sequence}},
      {"xmi of two sequences", F::Xmi, Cat({Xdir(2), Catalogue({Sequence(), Sequence(true)})}),
       Expected{22 + 12 + sequence + odd}},
      {"xmi, a catalogue of odd length, padded", F::Xmi,
       Cat({Xdir(1), Catalogue({Sequence(true)}, 4 + odd - 1)}), Expected{22 + 12 + odd}},
      {"xmi, a sequence alone", F::Xmi, Sequence(), Expected{sequence}},
      {"xmi, a sequence alone, odd", F::Xmi, Sequence(true), Expected{odd}},
      {"xmi catalogue past the end", F::Xmi, Cat({Xdir(1), Catalogue({Sequence()}, 3000)}),
       Expected{22 + 3008, kTruncated}},
      {"xmi directory longer than its INFO", F::Xmi,
       Cat({Group("FORM", "XDIR", Cat({BeChunk("INFO", L16(1)), Run(2)})),
            Catalogue({Sequence()})}),
       std::nullopt},
      {"xmi directory of a longer INFO", F::Xmi,
       Cat({Group("FORM", "XDIR", BeChunk("INFO", Run(4, 1))), Catalogue({Sequence()})}),
       std::nullopt},
      {"xmi directory alone", F::Xmi, Xdir(1), Expected{22, kTruncated}},
      {"xmi directory, catalogue header cut", F::Xmi, Cat({Xdir(1), Bytes("CAT \0\0")}),
       Expected{28, kTruncated}},
      {"xmi directory, then other bytes", F::Xmi, Cat({Xdir(1), Bytes("\x01junk"), Run(20)}),
       std::nullopt},
      {"xmi directory, then a catalogue of AIFF", F::Xmi,
       Cat({Xdir(1), Group("CAT ", "AIFF", Sequence())}), std::nullopt},
      {"xmi directory of no sequences", F::Xmi, Cat({Xdir(0), Catalogue({Sequence()})}),
       std::nullopt},
      {"xmi directory without INFO", F::Xmi, Cat({Xdir(1, "NAME"), Catalogue({Sequence()})}),
       std::nullopt},
      {"xmi sequence, binary first chunk", F::Xmi, Group("FORM", "XMID", Run(20, 1)), std::nullopt},
      {"xmi sequence, first a chunk of another type", F::Xmi,
       Group("FORM", "XMID", Cat({BeChunk("NAME", Bytes("ab")), BeChunk("EVNT", Run(4))})),
       std::nullopt},
      {"xmi sequence of events alone", F::Xmi, Group("FORM", "XMID", BeChunk("EVNT", Run(4, 0x7F))),
       Expected{24}},
      {"form of AIFF", F::Xmi, Group("FORM", "AIFF", BeChunk("COMM", Run(18))), std::nullopt},
      // DMX MUS: the score's start and length.
      {"mus", F::Mus, Mus(), Expected{29}},
      {"mus without instruments", F::Mus, Mus({.instruments = {}}), Expected{16 + 7}},
      {"mus of the most channels", F::Mus, Mus({.primary = 9, .secondary = 6}), Expected{29}},
      {"mus of every instrument there is", F::Mus, Mus({.instruments = EveryMusInstrument()}),
       Expected{16 + 2 * 175 + 7}},
      {"mus score past the end", F::Mus, Mus({.scoreLength = 1000}), Expected{1022, kTruncated}},
      {"mus cut among its instruments", F::Mus, Mus({.held = 1}), Expected{29, kTruncated}},
      {"mus score not right after its instruments", F::Mus, Mus({.scoreStart = 24}), std::nullopt},
      {"mus empty score", F::Mus, Mus({.scoreLength = 0}), std::nullopt},
      {"mus of 16 primary channels", F::Mus, Mus({.primary = 16}), std::nullopt},
      {"mus of 16 channels in all", F::Mus, Mus({.primary = 10, .secondary = 6}), std::nullopt},
      {"mus instrument 128", F::Mus, Mus({.instruments = {0, 128}}), std::nullopt},
      {"mus instrument 134", F::Mus, Mus({.instruments = {134}}), std::nullopt},
      {"mus instrument 182", F::Mus, Mus({.instruments = {182, 1}}), std::nullopt},
      {"mus of more instruments than there are", F::Mus,
       Mus({.instruments = Cat16(EveryMusInstrument(), {1})}), std::nullopt},
      // Doom's digital sounds: 8 + the count, found whole, their padding
      // the first and last sample.
      {"dmx", F::Dmx, Dmx(), Expected{104}},
      {"dmx at 22050 Hz", F::Dmx, Dmx({.rate = 22050}), Expected{104}},
      {"dmx at 4000 Hz", F::Dmx, Dmx({.rate = 4000}), Expected{104}},
      {"dmx at 48000 Hz", F::Dmx, Dmx({.rate = 48000}), Expected{104}},
      {"dmx of two samples", F::Dmx, Dmx({.samples = {0x90, 0x70}}), Expected{42}},
      {"dmx at 3999 Hz", F::Dmx, Dmx({.rate = 3999}), std::nullopt},
      {"dmx at 48001 Hz", F::Dmx, Dmx({.rate = 48001}), std::nullopt},
      {"dmx without samples", F::Dmx, Cat({{3, 0}, L16(11025), L32(32), Run(32, 0x80)}),
       std::nullopt},
      {"dmx cut short", F::Dmx, Dmx({.count = 200}), std::nullopt},
      {"dmx lead-in not the first sample", F::Dmx, Dmx({.leadIn = 0x81}), std::nullopt},
      {"dmx lead-out not the last sample", F::Dmx, Dmx({.leadOut = 0x81}), std::nullopt},
      {"dmx count a byte short", F::Dmx, Dmx({.count = 95}), std::nullopt},
      {"dmx of zeros", F::Dmx, Dmx({.samples = Cat({Run(10), {1}, Run(10)})}), std::nullopt},
      {"dmx of one sample", F::Dmx, Dmx({.samples = {0x90}}), std::nullopt},
      {"dmx silent", F::Dmx, Dmx({.samples = Run(64, 0x80)}), std::nullopt},
  };
}

// --- WADs ---------------------------------------------------------------------

/// What a recognizer lists of a WAD's lumps: where each starts in the WAD,
/// its size and its name.
struct Listed {
  std::int64_t at;
  std::int64_t size;
  std::string name;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> ListedOf(const SoundExtent& extent) {
  std::vector<Listed> listed;
  for (const InnerSound& inner : extent.inner) {
    EXPECT_EQ(inner.extent.end, SoundEnd::Exact);
    listed.push_back({inner.at, inner.extent.size, inner.extent.name});
  }
  return listed;
}

/// A WAD of every kind of lump: a sound whose leads are not its first and
/// last sample (which only the directory vouches for), one padded, one whose
/// count runs past its lump, a score, a MIDI file, a marker, and a palette
/// that holds a whole sound by chance.
std::vector<Lump> GameLumps() {
  return {{"PLAYPAL", Cat({Run(40, 7), Dmx(), Run(40, 9)})},
          {"DSPISTOL", Dmx({.leadIn = 0x81, .leadOut = 0x7F})},
          {"S_START", {}},
          {"D_E1M1", Mus()},
          {"DSPAD", Cat({Dmx(), Run(3)})},
          {"DSLONG", Dmx({.count = 200})},
          {"D_RUNNIN", TwoTracks()}};
}

// Each format's recognizer, asked at a WAD's tag, lists its lumps of that
// format by name in the order of their offsets, and the WAD reaches to the
// end of its directory: nothing else in it is a find of the format.
TEST(WadTest, EachFormatListsItsLumpsByName) {
  std::mt19937 random(9);
  const std::vector<Lump> lumps = GameLumps();
  const ByteVector wad = Wad(lumps);
  const auto at = [&](std::size_t i) { return static_cast<std::int64_t>(WadLumpOffset(lumps, i)); };
  struct Case {
    SoundFormat format;
    std::vector<Listed> listed;
  };
  const Case cases[] = {
      {SoundFormat::Dmx, {{at(1), 104, "DSPISTOL"}, {at(4), 104, "DSPAD"}}},
      {SoundFormat::Mus, {{at(3), 29, "D_E1M1"}}},
      {SoundFormat::Midi, {{at(6), 68, "D_RUNNIN"}}},
  };
  for (const std::string tag : {"PWAD", "IWAD"}) {
    const ByteVector before = RandomBytes(random, 2 * (random() % 50) + 1);
    ByteVector bytes = Cat({before, Wad(lumps, tag), RandomBytes(random, 33)});
    const auto offset = static_cast<std::int64_t>(before.size());
    for (const Case& c : cases) {
      SCOPED_TRACE(tag + " " + std::string(FormatName(c.format)));
      const auto recognizer = RecognizerOf(c.format);
      ASSERT_TRUE(SignatureMatches(*recognizer, bytes, before.size()));
      EXPECT_TRUE(recognizer->MayStart(std::span(bytes).subspan(before.size(), 12)));
      CountingBytes source(bytes);
      const auto extent = recognizer->Recognize(source, offset);
      ASSERT_TRUE(extent);
      EXPECT_TRUE(extent->onlyInner);
      EXPECT_EQ(extent->size, static_cast<std::int64_t>(wad.size()));
      EXPECT_EQ(ListedOf(*extent), c.listed);
    }
  }
}

// A header or directory that is not a WAD's leaves the bytes to the
// formats' own rules.
TEST(WadTest, ADirectoryThatDoesNotFitIsNoWad) {
  const std::vector<Lump> lumps = GameLumps();
  const ByteVector wad = Wad(lumps);
  const std::size_t directory = wad.size() - 16 * lumps.size();
  const auto changed = [&](std::size_t at, const ByteVector& bytes) {
    ByteVector copy = wad;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
    return copy;
  };
  const struct {
    const char* name;
    ByteVector bytes;
  } cases[] = {
      {"no lumps", changed(4, L32(0))},
      {"directory inside the header", changed(8, L32(4))},
      {"directory past the end", changed(8, L32(directory + 1))},
      {"cut inside its directory", ByteVector(wad.begin(), wad.end() - 1)},
      {"a lump past the end", changed(directory + 16 + 4, L32(wad.size()))},
      {"a lump inside the header", changed(directory + 16, L32(8))},
      {"a name of a control byte", changed(directory + 16 + 8, {'D', 0x07})},
      {"a name that starts blank", changed(directory + 16 + 8, {' '})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SoundFormat format : {SoundFormat::Dmx, SoundFormat::Mus, SoundFormat::Midi}) {
      MemoryBytes source(c.bytes);
      EXPECT_FALSE(RecognizerOf(format)->Recognize(source, 0)) << FormatName(format);
    }
  }
}

// A WAD with a few of its bytes changed anywhere, and cut short: every
// answer keeps its promises, and reads no more than a walk needs.
TEST(WadTest, DamagedWadsGiveSoundAnswers) {
  std::mt19937 random(10);
  FormatSet formats;
  for (const SoundFormat format : {SoundFormat::Dmx, SoundFormat::Mus, SoundFormat::Midi}) {
    formats.Add(format);
  }
  const auto recognizers = MakeRecognizers(formats);
  const ByteVector wad = Wad(GameLumps());
  for (int round = 0; round < 200; ++round) {
    ByteVector bytes = Cat({Bytes("\x01junk"), wad});
    const std::size_t changes = 1 + random() % 4;
    for (std::size_t i = 0; i < changes; ++i) {
      bytes[5 + random() % wad.size()] = static_cast<std::uint8_t>(random());
    }
    bytes.resize(bytes.size() - random() % 24);
    ExpectSoundAnswersEverywhere(recognizers, bytes, "wad", 4);
  }
}

/// Random bytes of an odd count before each sound, and after it where it
/// ends exactly: the recognizers work from where they are told and stop
/// where the sound does.
TEST(MusicFormatsTest, EachCaseEndsWhereItsFieldsSay) {
  std::mt19937 random(7);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto recognizer = RecognizerOf(c.format);
    const ByteVector before = RandomBytes(random, 2 * (random() % 50) + 1);
    const bool tail = c.expected && c.expected->end == SoundEnd::Exact && !c.expected->noted;
    const ByteVector bytes = Cat({before, c.bytes, tail ? RandomBytes(random, 99) : ByteVector{}});
    const auto offset = static_cast<std::int64_t>(before.size());
    ASSERT_TRUE(SignatureMatches(*recognizer, bytes, before.size()));
    CountingBytes source(bytes);
    const auto extent = recognizer->Recognize(source, offset);
    EXPECT_TRUE(KeepsPromises(extent, offset, source.Size()));
    ASSERT_EQ(extent.has_value(), c.expected.has_value()) << (extent ? "recognized" : "refused");
    if (!extent) continue;
    EXPECT_EQ(extent->size, c.expected->size);
    EXPECT_EQ(extent->end, c.expected->end);
    EXPECT_EQ(extent->codec, c.expected->codec);
    EXPECT_EQ(!extent->notes.empty(), c.expected->noted);
    EXPECT_EQ(extent->name, c.expected->name);
    // The quick look of the engine's reading threads lets it through,
    // whatever they hold of it.
    const std::span<const std::uint8_t> there = std::span(bytes).subspan(before.size());
    for (const std::size_t held :
         {std::size_t{4}, std::size_t{30}, std::size_t{100}, there.size()}) {
      EXPECT_TRUE(recognizer->MayStart(there.first(std::min(held, there.size())))) << held;
    }
  }
}

// Every case with a few of its first bytes changed, and cut short: whatever
// a recognizer answers at any offset keeps its promises, and it reads no
// more than a walk over the bytes needs.
TEST(MusicFormatsTest, DamagedSoundsGiveSoundAnswers) {
  std::mt19937 random(8);
  FormatSet formats;
  for (const Case& c : Cases()) formats.Add(c.format);
  const auto recognizers = MakeRecognizers(formats);
  for (const Case& c : Cases()) {
    for (int round = 0; round < 40; ++round) {
      ByteVector bytes = Cat({Bytes("\x01junk"), c.bytes});
      const std::size_t changes = 1 + random() % 4;
      for (std::size_t i = 0; i < changes; ++i) {
        bytes[5 + random() % std::min<std::size_t>(c.bytes.size(), 64)] =
            static_cast<std::uint8_t>(random());
      }
      bytes.resize(bytes.size() - random() % std::min<std::size_t>(bytes.size(), 16));
      ExpectSoundAnswersEverywhere(recognizers, bytes, c.name, 4);
    }
  }
}

}  // namespace
}  // namespace tolvane::testing
