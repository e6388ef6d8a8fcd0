// Chance bytes against the music, game-sound and module formats: random
// bytes with their tags and headers planted at many offsets, and the
// programs and libraries of this very process, which hold every tag as a
// literal. No sound is found where only a tag fits, and the quick look
// never turns away one that Recognize() takes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "catalog/recognizers.h"
#include "support/field_bytes.h"
#include "support/memory_bytes.h"
#include "support/recognizer_check.h"
#include "support/temp_dir.h"

namespace tolvane::testing {
namespace {

FormatSet ChanceFormats() {
  FormatSet formats;
  for (const SoundFormat format : {SoundFormat::Midi, SoundFormat::Xmi, SoundFormat::Mus,
                                   SoundFormat::Dmx, SoundFormat::Xm, SoundFormat::It,
                                   SoundFormat::Mod, SoundFormat::Sf2}) {
    formats.Add(format);
  }
  return formats;
}

struct Find {
  std::size_t offset;
  SoundFormat format;
};

/// Every find of the formats in bytes, asked for at every position where a
/// signature matches, as the engine asks; a failure where the quick look
/// turns away a position that Recognize() takes. Counts the positions
/// asked for in asked, by format.
std::vector<Find> FindAll(const ByteVector& bytes, std::map<SoundFormat, int>* asked = nullptr) {
  std::vector<Find> finds;
  MemoryBytes source(bytes);
  for (const auto& recognizer : MakeRecognizers(ChanceFormats())) {
    const std::vector<Signature> signatures = recognizer->Signatures();
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
      bool matched = false;
      for (const Signature& signature : signatures)
        matched = matched || signature.Matches(&bytes[at]);
      if (!matched) continue;
      if (asked != nullptr) ++(*asked)[recognizer->Format()];
      const auto extent = recognizer->Recognize(source, static_cast<std::int64_t>(at));
      if (!extent) continue;
      // A directory is no find; the sounds it lists are.
      if (!extent->onlyInner) finds.push_back({at, recognizer->Format()});
      for (const InnerSound& inner : extent->inner) {
        finds.push_back({at + static_cast<std::size_t>(inner.at), recognizer->Format()});
      }
      EXPECT_TRUE(recognizer->MayStart(std::span(bytes).subspan(at)))
          << FormatName(recognizer->Format()) << " at " << at;
    }
  }
  return finds;
}

std::string Named(const std::vector<Find>& finds) {
  std::string text;
  for (const Find& find : finds) {
    text += std::string(FormatName(find.format)) + " at " + std::to_string(find.offset) + "; ";
  }
  return text;
}

/// Bytes to plant, each at its distance from the planting's start; the
/// bytes between them stay random.
struct Piece {
  std::size_t at;
  ByteVector bytes;
};

struct Planting {
  const char* name;
  std::vector<Piece> pieces;
};

std::vector<Planting> Plantings() {
  const ByteVector pans(64, 32);
  const ByteVector volumes(64, 64);
  return {
      {"midi tag", {{0, Bytes("MThd")}}},
      {"midi header length", {{0, Bytes("MThd\0\0\0\x06")}}},
      {"midi header", {{0, Cat({Bytes("MThd\0\0\0\x06"), B16(1), B16(2), B16(96)})}}},
      {"rmid", {{0, Bytes("RIFF")}, {8, Bytes("RMID")}}},
      {"rmid data", {{0, Bytes("RIFF")}, {8, Bytes("RMIDdata")}}},
      {"xmi directory", {{0, Bytes("FORM")}, {8, Bytes("XDIRINFO")}}},
      {"xmi sequence", {{0, Bytes("FORM")}, {8, Bytes("XMID")}}},
      {"mus tag", {{0, Bytes("MUS\x1A")}}},
      {"wad tag", {{0, Bytes("IWAD")}}},
      {"wad header", {{0, Cat({Bytes("PWAD"), L32(3), L32(12)})}}},
      {"wad header and a sound lump's entry", {{0, Cat({Bytes("PWAD"), L32(1), L32(12), L32(28),
                                                          L32(104), Bytes("DSPISTOL")})}}},
      {"dmx header", {{0, {3, 0, 0x11, 0x2B}}}},
      {"dmx header and lead-in", {{0, Cat({{3, 0, 0x11, 0x2B}, L32(1000), Run(17, 0x80)})}}},
      {"dmx of zeros", {{0, Cat({{3, 0, 0x11, 0x2B}, L32(300), Run(308)})}}},
      {"xm tag", {{0, Bytes("Extended Module: ")}}},
      {"xm tag and version", {{0, Bytes("Extended Module: ")}, {37, {0x1A}}, {58, L16(0x0104)}}},
      {"it tag", {{0, Bytes("IMPM")}}},
      {"mod tag", {{0, Bytes("M.K.")}}},
      {"mod tag and empty cells", {{0, Cat({Bytes("8CHN"), Run(64)})}}},
      {"mod song and orders before its tag and cells",
       {{0, Cat({{1, 127}, Run(128), Bytes("M.K."), Run(64)})}}},
      {"sf2 tag", {{0, Bytes("sfbk")}}},
      {"sf2 riff", {{0, Bytes("RIFF")}, {8, Bytes("sfbk")}}},
      {"sf2 riff and info list", {{0, Bytes("RIFF")}, {8, Bytes("sfbkLIST")}, {20, Bytes("INFO")}}},
      {"it channels", {{0, Bytes("IMPM")}, {64, Cat({pans, volumes})}}},
  };
}

// Each planting at 2000 offsets of random bytes.
TEST(ChanceBytesTest, TagsPlantedAmongRandomBytesMakeNoSound) {
  std::mt19937 random(23);
  for (const Planting& planting : Plantings()) {
    SCOPED_TRACE(planting.name);
    ByteVector bytes = RandomBytes(random, 2000 * 509);
    for (std::size_t start = 0; start + 509 <= bytes.size(); start += 509) {
      for (const Piece& piece : planting.pieces) {
        std::copy(piece.bytes.begin(), piece.bytes.end(), bytes.begin() + start + piece.at);
      }
    }
    EXPECT_EQ(Named(FindAll(bytes)), "");
  }
}

/// The files mapped into this process: its program and the libraries it
/// loaded (libopenmpt, libsndfile and the codecs behind it, the C and C++
/// libraries), whose code and data hold these formats' tags.
std::set<std::string> MappedFiles() {
  std::set<std::string> files;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t path = line.find('/');
    if (path != std::string::npos) files.insert(line.substr(path));
  }
  return files;
}

TEST(ChanceBytesTest, ProgramsAndLibrariesHoldNoSound) {
  const std::set<std::string> files = MappedFiles();
  ASSERT_GE(files.size(), 3u);
  std::size_t scanned = 0;
  std::map<SoundFormat, int> asked;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    const ByteVector bytes{std::istreambuf_iterator<char>(in), {}};
    scanned += bytes.size();
    EXPECT_EQ(Named(FindAll(bytes, &asked)), "");
  }
  EXPECT_GT(scanned, std::size_t{1} << 20);
  // The recognizers' own tags are among them: each was asked.
  for (const SoundFormat format : {SoundFormat::Midi, SoundFormat::Xmi, SoundFormat::Mus,
                                   SoundFormat::Dmx, SoundFormat::Xm, SoundFormat::It,
                                   SoundFormat::Mod}) {
    EXPECT_GT(asked[format], 0) << FormatName(format);
  }
}

}  // namespace
}  // namespace tolvane::testing
