#include "scan/extract_chunk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "scan/errors.h"
#include "scan/search.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le32;
using testing::ReadAll;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

/// A searched file with its table filled by the alternate search.
struct Searched {
  TempDir dir;
  ScanState state;
  std::string path;

  explicit Searched(const Data& bytes) : path(dir.Write("source.bin", bytes)) {
    testing::RecordingObserver observer(state);
    try {
      SearchAlternate(state, path, observer);
    } catch (const Error&) {
      // a table left by a failing search serves as well
    }
  }

  /// Runs the copy and returns the error text ("" for none).
  std::string Extract(int number, const std::string& dest) {
    try {
      ExtractChunk(state, path, number, dest);
    } catch (const Error& error) {
      EXPECT_FALSE(state.SourceFile.IsOpen());
      return error.what();
    }
    EXPECT_FALSE(state.SourceFile.IsOpen());
    return "";
  }
};

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(ExtractChunkTest, CopiesTheChunkByteForByte) {
  const Data wave = Chunk(5, Bytes("WAVEx"));  // odd length: no pad byte copied
  Searched source(Cat({Bytes("junk"), Chunk(0, {}), wave, Bytes("\0pad")}));
  const std::string dest = source.dir.Path("out.wav");
  source.dir.Write("out.wav", Data(100, 'z'));  // an existing larger file is replaced
  EXPECT_EQ(source.Extract(2, dest), "");
  EXPECT_EQ(ReadAll(dest), wave);
  EXPECT_EQ(source.Extract(1, dest), "");
  EXPECT_EQ(ReadAll(dest), Chunk(0, {}));
}

TEST(ExtractChunkTest, WhatEachFailureLeavesAtTheDestination) {
  struct Case {
    const char* name;
    Data bytes;
    int number;
    std::string error;
    std::optional<Data> dest;  // nullopt: not created
  };
  const Case cases[] = {
      {"number 0", Chunk(0, {}), 0, "Bereichsüberschreitung", std::nullopt},
      {"number 1001", Chunk(0, {}), 1001, "Bereichsüberschreitung", std::nullopt},
      {"length cut off", Bytes("RIFF\1\2"), 1, "Lesen nach Dateiende (EOF)", Bytes("RIFF")},
      {"body past the end", Chunk(100, Bytes("short")), 1, "Lesen nach Dateiende (EOF)",
       Chunk(100, {})},
      {"negative length", Cat({Bytes("abcdefgh"), Chunk(-4, Bytes("zz"))}), 1,
       "Ungültige Chunk-Länge (negativ)", Chunk(-4, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Searched source(c.bytes);
    const std::string dest = source.dir.Path("out.wav");
    EXPECT_EQ(source.Extract(c.number, dest), c.error);
    if (c.dest) {
      EXPECT_EQ(ReadAll(dest), *c.dest);
    } else {
      EXPECT_FALSE(Exists(dest));
    }
  }
}

TEST(ExtractChunkTest, UsesAnEntryAboveWaveCountAsItStands) {
  Searched source(Cat({Chunk(0, {}), Chunk(1, Bytes("a"))}));
  testing::RecordingObserver observer(source.state);
  SearchAlternate(source.state, source.dir.Write("other", Chunk(0, {})), observer);
  ASSERT_EQ(source.state.Waves.WaveCount(), 1);
  EXPECT_EQ(source.Extract(2, source.dir.Path("two.wav")), "");
  EXPECT_EQ(ReadAll(source.dir.Path("two.wav")), Chunk(1, Bytes("a")));
}

TEST(ExtractChunkTest, AChangedSourceIsCopiedAsItIsNow) {
  Searched source(Cat({Bytes("0123456789"), Chunk(2, Bytes("ab"))}));
  // The bytes at the offset no longer spell RIFF: copied all the same.
  source.dir.Write("source.bin", Cat({Bytes("0123456789XXXX"), Le32(1), Bytes("q")}));
  EXPECT_EQ(source.Extract(1, source.dir.Path("a.wav")), "");
  EXPECT_EQ(ReadAll(source.dir.Path("a.wav")), Cat({Bytes("XXXX"), Le32(1), Bytes("q")}));
  // Shortened so that the offset lies past its end: nothing is created.
  source.dir.Write("source.bin", Bytes("0123"));
  EXPECT_EQ(source.Extract(1, source.dir.Path("b.wav")), "Lesen nach Dateiende (EOF)");
  EXPECT_FALSE(Exists(source.dir.Path("b.wav")));
}

TEST(ExtractChunkTest, NeverWritesOverItsOwnSource) {
  const Data bytes = Cat({Bytes("head"), Chunk(3, Bytes("abc"))});
  Searched source(bytes);
  const std::string link = source.dir.Path("link.wav");
  const std::string hard = source.dir.Path("hard.wav");
  ASSERT_EQ(::symlink(source.path.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(source.path.c_str(), hard.c_str()), 0);
  const std::string dotted = source.dir.Path("./source.bin");
  for (const std::string& dest : {source.path, link, hard, dotted}) {
    EXPECT_EQ(source.Extract(1, dest), "Ziel ist die durchsuchte Datei selbst") << dest;
    EXPECT_EQ(ReadAll(source.path), bytes);
  }
}

TEST(ExtractChunkTest, DestinationFailuresKeepTheSourceIntact) {
  const Data bytes = Chunk(3, Bytes("abc"));
  Searched source(bytes);
  EXPECT_EQ(source.Extract(1, "/dev/full"), "Kapazität der Diskette/Festplatte erschöpft");
  EXPECT_EQ(source.Extract(1, source.dir.Path("no-dir/x.wav")), "Ungültiger Dateiname");
  EXPECT_EQ(source.Extract(1, source.dir.Path("")), "Dateizugriff verweigert");
  EXPECT_EQ(ReadAll(source.path), bytes);
  EXPECT_EQ(source.state.Waves.WaveCount(), 1);
}

TEST(ExtractChunkTest, AMissingSourceCreatesNothing) {
  Searched source(Chunk(0, {}));
  ::unlink(source.path.c_str());
  EXPECT_EQ(source.Extract(1, source.dir.Path("x.wav")), "Datei nicht gefunden");
  EXPECT_FALSE(Exists(source.dir.Path("x.wav")));
}

}  // namespace
}  // namespace tolvane
