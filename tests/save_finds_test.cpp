/*
 * Checks how finds are named and how they are saved. The first tests hand made-up places to the
 * naming functions and compare the file and folder names. The others build a Saving, which writes
 * a file of nested and overlapping waves and searches it; its Save then sends the finds through
 * SaveFinds while Report notes what is told about them. Faults go in through the table of system
 * calls, so that a full disk or a rival file hits one chosen find.
 */
#include "save/save_finds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/search.h"
#include "io/sys_calls.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Listing;
using testing::ReadAll;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// times counts copies, not bytes: 123 copies of a character of two bytes make 246.
std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(FindFileNameTest, StemFourDigitNumberAndHexOffset) {
  struct Case {
    std::string source;
    std::int64_t number;
    std::int64_t offset;
    std::string name;
  };
  // The number is padded to four digits but may grow, and the offset is lower-case hex. In the
  // long rows only the stem gives way: "-0001-4.wav" takes 11 bytes and leaves 244, which is 122
  // characters of two bytes. Behind a single "x" just 121 fit. After 243 bytes an escape of three
  // no longer fits and is dropped whole. The last row adds up to 220 + 35 = 255.
  const Case cases[] = {
      {"game.pak", 1, 0, "game-0001-0.wav"},
      {"/data/sets.v2/game.pak", 12, 0x1a2b, "game-0012-1a2b.wav"},  // dots of directories
      {"archive.tar.gz", 1000, 0x7fffffff, "archive.tar-1000-7fffffff.wav"},
      {"noextension", 7, 255, "noextension-0007-ff.wav"},
      {"dir/.hidden", 3, 16, ".hidden-0003-10.wav"},
      {"trailing.", 2, 10, "trailing-0002-a.wav"},
      {"\xc3\xa4rger.bin", 5, 4096, "\xc3\xa4rger-0005-1000.wav"},
      // Control bytes and bytes that are not UTF-8 are escaped.
      {"pa\tck\x1b[2J\nx.bin", 1, 4, "pa%09ck%1B[2J%0Ax-0001-4.wav"},
      {"\xff\xc3(\xc3\xa4.bin", 1, 4, "%FF%C3(\xc3\xa4-0001-4.wav"},
      // A name of 250 bytes: the stem gives way, between characters, so
      // that the number, the offset and the extension fit in 255.
      {Repeat("\xc3\xa4", 123) + ".bin", 1, 4, Repeat("\xc3\xa4", 122) + "-0001-4.wav"},
      {"x" + Repeat("\xc3\xa4", 122) + ".bin", 1, 4, "x" + Repeat("\xc3\xa4", 121) + "-0001-4.wav"},
      {std::string(243, 'y') + "\n.bin", 1, 4, std::string(243, 'y') + "-0001-4.wav"},
      {std::string(250, 'a'), 1099511627776, 0x7fffffffffffffff,
       std::string(220, 'a') + "-1099511627776-7fffffffffffffff.wav"},
  };
  for (const Case& c : cases) {
    const std::string name = FindFileName(c.source, c.number, c.offset);
    EXPECT_EQ(name, c.name) << c.source;
    // 255 bytes is the usual limit for one name on Linux file systems; a longer one could not be
    // created.
    EXPECT_LE(name.size(), 255U) << c.source;
  }
}

// A find is named by its own name (a lump's, a title), else by the
// innermost member around it.
TEST(FindFileNameTest, AFindIsNamedAfterItsNameOrTheInnermostMember) {
  struct Case {
    StreamLayers layers;
    std::string extension;
    std::string name;
    // A default, so a row names a source only when its stem matters or when it goes on to give an
    // own name.
    std::string source = "dir/game.pak";
    std::string own = "";  // the name its bytes give it
  };
  const StreamLayer gzip{9, "gzip", std::nullopt};
  // Own and member names lose everything up to the last slash, and for members a backslash counts
  // as one too. They are held to 200 bytes after escaping: 199 bytes and a newline would make 202,
  // so the escape goes. An extension equal to the one asked for is not doubled, while "theme.ogg"
  // saved as a wave becomes "theme.ogg.wav". In the last row 45 + 1 + 4 + 1 + 200 + 4 = 255, so
  // the stem loses one byte.
  const Case cases[] = {
      {{}, ".wav", "game-0003-1f.wav"},
      {{gzip}, ".wav", "game-0003-1f.wav"},  // no member: as in the file
      {{}, ".dmx", "game-0003-DSPISTOL.dmx", "dir/game.pak", "DSPISTOL"},
      {{gzip}, ".mid", "game-0003-E1M1.mid", "dir/game.pak", "E1M1"},
      {{{5, "zip", "music/theme.mod"}}, ".mod", "game-0003-Space Debris.mod", "dir/game.pak",
       "Space Debris"},
      {{}, ".xm", "game-0003-DC.xm", "dir/game.pak", "AC/DC"},
      {{{5, "zip", "sound/weapons/rocket.wav"}}, ".wav", "game-0003-rocket.wav"},
      {{{5, "zip", "win\\sounds\\boom.wav"}}, ".wav", "game-0003-boom.wav"},
      {{{5, "zip", "music/theme.ogg"}}, ".wav", "game-0003-theme.ogg.wav"},
      {{{5, "zip", "outer.pk3"}, {7, "zip", "inner/x.flac"}, gzip}, ".flac", "game-0003-x.flac"},
      {{{5, "zip", "folder/"}}, ".wav", "game-0003-.wav"},
      {{{5, "zip", std::string(300, 'n') + ".wav"}},
       ".wav",
       "game-0003-" + std::string(200, 'n') + ".wav"},
      // Escaped as the stem is, cut between characters and escapes.
      {{{5, "zip", "sfx/boom\n\x1b[31m.wav"}}, ".wav", "game-0003-boom%0A%1B[31m.wav"},
      {{{5, "zip",
         "\xff\xfe"
         "x.wav"}},
       ".wav",
       "game-0003-%FF%FEx.wav"},
      {{{5, "zip", std::string(199, 'm') + "\n"}},
       ".wav",
       "game-0003-" + std::string(199, 'm') + ".wav"},
      {{{5, "zip", Repeat("\xc3\xbc", 101)}},
       ".wav",
       "game-0003-" + Repeat("\xc3\xbc", 100) + ".wav"},
      // A stem of 46 bytes and a member of 200: the stem gives way.
      {{{5, "zip", "sounds/" + std::string(200, 'm')}},
       ".wav",
       std::string(45, 's') + "-0003-" + std::string(200, 'm') + ".wav",
       std::string(46, 's') + ".zip"},
  };
  for (const Case& c : cases) {
    SoundExtent extent;
    extent.size = 10;
    extent.name = c.own;
    // Find refers to extent and layers by pointer, so both must live until PlaceOf has returned.
    // Number 3 and offset 0x1f are what show up as "0003" and "1f" in the expected names.
    const FindPlace place = PlaceOf(3, Find{0x1f, SoundFormat::Wave, &extent, &c.layers, nullptr});
    const std::string name = PlaceFileName(c.source, place, c.extension);
    EXPECT_EQ(name, c.name) << c.name;
    EXPECT_LE(name.size(), 255U) << c.name;
  }
}

TEST(FindFileNameTest, AMembersFoldersOnlyEverLeadBelow) {
  struct Case {
    StreamLayers layers;
    std::string folders;
  };
  const StreamLayer gzip{9, "gzip", std::nullopt};
  // Empty parts, "." and ".." are dropped and not resolved: "a/.." leaves "a". The result thus has
  // no leading slash and no step upwards, whatever the archive's member is called. Each folder is
  // cut to 255 bytes, as 300 to 255 in the last row.
  const Case cases[] = {
      {{}, ""},
      {{gzip}, ""},
      {{{5, "zip", "rocket.wav"}}, ""},
      {{{5, "zip", "sound/weapons/rocket.wav"}}, "sound/weapons"},
      {{{5, "zip", "win\\sounds\\boom.wav"}}, "win/sounds"},
      {{{5, "zip", "outer/a.pk3"}, {7, "zip", "inner/x.wav"}, gzip}, "inner"},
      {{{5, "zip", "../../etc/x.wav"}}, "etc"},
      {{{5, "zip", "/abs//./a/../b.wav"}}, "abs/a"},
      {{{5, "zip", "sfx\n/x.wav"}}, "sfx%0A"},
      {{{5, "zip", std::string(300, 'd') + "/x.wav"}}, std::string(255, 'd')},
  };
  for (const Case& c : cases) {
    const FindPlace place{3, 0, SoundSpan{SoundFormat::Wave, 10}, c.layers};
    EXPECT_EQ(MemberFolders(place), c.folders) << c.folders;
  }
}

/// Records what SaveFinds reports.
struct Report final : SaveObserver {
  void Saved(const SavedFind& find, int done, int total, std::int64_t bytes) override {
    // Recorded before onSaved runs, so a find whose report sets off a stop is still in the list.
    finds.push_back(find);
    progress.push_back({done, total, bytes});
    if (onSaved) onSaved();
  }
  std::vector<SavedFind> finds;
  std::vector<std::tuple<int, int, std::int64_t>> progress;
  // Empty unless a test sets it; lets a test act between two finds.
  std::function<void()> onSaved;
};

/// The chunk at offset of bytes: tag, length field and that many bytes.
Data ChunkAt(const Data& bytes, std::int64_t offset) {
  // The copy ends at 8 + length without a pad byte. The chunk must lie wholly within bytes, as
  // nothing is checked here.
  const auto at = bytes.begin() + offset;
  const std::uint32_t length = at[4] | at[5] << 8 | at[6] << 16 | at[7] << 24;
  return {at, at + 8 + length};
}

/// A searched file (original search) and a directory to save into.
struct Saving {
  // The order of these members matters, as they are set up in this order: source and out both need
  // dir, and source is written from bytes, since data has been moved from by then.
  TempDir dir;
  Data bytes;
  std::string source;
  std::string out = dir.Path("out");
  ScanState state;
  Report report;

  explicit Saving(Data data) : bytes(std::move(data)), source(dir.Write("pack.bin", bytes)) {
    // Needed only while the search runs; what the tests use later are the finds it leaves in
    // state.Waves.
    testing::RecordingObserver observer(state);
    SearchOriginal(state, source, observer);
  }

  std::string PathOf(int number) const {
    // Works out the path independently of what SaveFinds reports, so the two can be compared.
    // Numbers start at 1.
    return out + "/" + FindFileName(source, number, state.Waves.WavePositions(number));
  }

  /// Runs SaveFinds on every find; the error text, "" for none.
  std::string Save(AtomicFile::Overwrite overwrite = AtomicFile::Overwrite::No,
                   const std::atomic<bool>* stop = nullptr) {
    // Only what ends the whole run comes back as text. A single find that fails is told to the
    // report, and the result is still "". Interrupted is not caught here, which the test of the
    // stop relies on.
    try {
      SaveFinds(state, source, StoredFindNumbers(state.Waves), out, overwrite, report, stop);
    } catch (const Error& error) {
      EXPECT_FALSE(state.SourceFile.IsOpen());
      return error.what();
    }
    EXPECT_FALSE(state.SourceFile.IsOpen());
    return "";
  }
};

TEST(SaveFindsTest, WritesEachFindsChunkUnderItsNameIntoANewDirectory) {
  Saving saving(testing::NestedAndOverlappingWaves());
  ASSERT_EQ(saving.state.Waves.WaveCount(), 4);
  EXPECT_EQ(saving.Save(), "");
  std::int64_t bytes = 0;
  ASSERT_EQ(saving.report.finds.size(), 4U);
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const SavedFind& find = saving.report.finds[n - 1];
    const Data chunk = ChunkAt(saving.bytes, saving.state.Waves.WavePositions(n));
    EXPECT_EQ(find.number, n);
    EXPECT_EQ(find.offset, saving.state.Waves.WavePositions(n));
    EXPECT_EQ(find.path, saving.PathOf(n));
    EXPECT_EQ(find.size, static_cast<std::int64_t>(chunk.size()));
    EXPECT_FALSE(find.error);
    EXPECT_EQ(ReadAll(find.path), chunk);
    bytes += find.size;
    // done and the bytes are running totals that include the find just reported.
    EXPECT_EQ(saving.report.progress[n - 1], std::make_tuple(n, 4, bytes));
  }
  EXPECT_EQ(Listing(saving.out).size(), 4U) << "no other file in the directory";
  EXPECT_EQ(fs::status(saving.out).permissions() & fs::perms::owner_all, fs::perms::owner_all);
}

TEST(SaveFindsTest, TakenNamesRefuseTheWholeRunUnlessReplacing) {
  Saving saving(testing::NestedAndOverlappingWaves());
  fs::create_directory(saving.out);
  testing::TempDir victims;
  const std::string kept = saving.PathOf(2);
  saving.dir.Write("out/" + fs::path(kept).filename().string(), Bytes("the user's file"));
  // A link that points nowhere: a check that followed it would see no file and take the name for
  // free. Its target lies in another directory, so a write through the link would be noticed
  // there.
  const std::string link = saving.PathOf(4);
  const std::string target = victims.Path("not-to-be-created");
  fs::create_symlink(target, link);
  const auto before = Listing(saving.out);

  try {
    SaveFinds(saving.state, saving.source, StoredFindNumbers(saving.state.Waves), saving.out,
              AtomicFile::Overwrite::No, saving.report);
    ADD_FAILURE() << "taken names were not refused";
  } catch (const ExistsError& error) {
    // Both taken names are given at once and in the order of the finds, not just the first one
    // met.
    EXPECT_EQ(error.Names(), (std::vector<std::string>{kept, link}));
    EXPECT_EQ(MessageText(error.what()), "Datei existiert bereits: " + kept + ", " + link + ".");
  }
  // Find 1 has a free name but must not be saved either: the names are checked before the first
  // file is written.
  EXPECT_TRUE(saving.report.finds.empty());
  EXPECT_EQ(Listing(saving.out), before) << "nothing written";
  EXPECT_EQ(ReadAll(kept), Bytes("the user's file"));

  // Skipping them: the taken ones, a dangling link too, are left out.
  const ChosenFinds all = StoredFindNumbers(saving.state.Waves);
  const std::vector<FindPlace> taken = TakenFinds(saving.source, all, saving.out);
  std::vector<std::int64_t> numbers;
  for (const FindPlace& place : taken) numbers.push_back(place.number);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{2, 4}));
  numbers.clear();
  for (const FindPlace& place : Without(all, taken).places) numbers.push_back(place.number);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 3}));

  EXPECT_EQ(saving.Save(AtomicFile::Overwrite::Yes), "");
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(ReadAll(saving.PathOf(n)),
              ChunkAt(saving.bytes, saving.state.Waves.WavePositions(n)));
  }
  // With Overwrite::Yes the new file takes the place of the link's own name, and the target stays
  // uncreated.
  EXPECT_FALSE(fs::is_symlink(link)) << "the link itself is replaced";
  EXPECT_FALSE(fs::exists(target)) << "never written through the link";
}

TEST(SaveFindsTest, ADirectoryThatCannotBeMadeWritesNothing) {
  Saving saving(testing::NestedAndOverlappingWaves());
  // The name of the directory is taken by a plain file, so none can be made there.
  saving.dir.Write("out", Bytes("a file"));
  EXPECT_EQ(saving.Save(), "Ungültiger Dateiname");
  // Here the parent is missing as well; only the last directory of the path may be created, not
  // the ones above it.
  saving.out = saving.dir.Path("missing/out");
  EXPECT_EQ(saving.Save(), "Ungültiger Dateiname");
  EXPECT_FALSE(fs::exists(saving.out));
}

/// Find 2's path, where a file is planted while it is committed, and the
/// real call that the injected one ends in.
std::string planted;
// Both are globals because the injected calls are plain function pointers, and lambdas turned into
// those cannot capture anything.
int (*realRenameNoReplace)(int, const char*, int, const char*) = nullptr;

TEST(SaveFindsTest, AFindThatFailsLeavesNoFileAndTheOthersAreSaved) {
  struct Case {
    const char* name;
    void (*inject)(sys::Calls&);
    const char* error;
  };
  const Case cases[] = {
      {"the disk is full while find 2's body of 14 bytes is written",
       [](sys::Calls& calls) {
         calls.write = [](int fd, const void* buffer, std::size_t count) -> ssize_t {
           // Picks out find 2 by the size of its write. This depends on how the test data is
           // built: if its waves change, so must the 14.
           if (count == 14) {
             errno = ENOSPC;
             return -1;
           }
           return ::write(fd, buffer, count);
         };
       },
       "Kapazität der Diskette/Festplatte erschöpft"},
      {"a file of find 2's name appears while it is written",
       [](sys::Calls& calls) {
         calls.renameatNoReplace = [](int fromDir, const char* from, int toDir, const char* to) {
           // Compared with the file name alone, as the rename gets names relative to directories.
           // The stream is a temporary and is closed at the end of the statement, so the planted
           // file is complete before the real rename runs and finds the name taken.
           if (to == fs::path(planted).filename()) std::ofstream(planted) << "planted";
           return realRenameNoReplace(fromDir, from, toDir, to);
         };
       },
       "Datei existiert bereits: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Saving saving(testing::NestedAndOverlappingWaves());
    planted = saving.PathOf(2);
    // Fetched before the faults go in, so that the injected rename ends in the former call and not
    // in itself.
    realRenameNoReplace = sys::Active().renameatNoReplace;
    sys::Calls calls = sys::Active();
    c.inject(calls);
    {
      // Lives for this block only, so the checks that follow run with the former calls.
      const sys::ScopedSysCalls faults(calls);
      EXPECT_EQ(saving.Save(), "");
    }
    ASSERT_EQ(saving.report.finds.size(), 4U);
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(n);
      const SavedFind& find = saving.report.finds[n - 1];
      if (n == 2) {
        ASSERT_TRUE(find.error);
        // Looks for the text at position 0 only, which tests for a beginning: the message about an
        // existing file goes on after the colon.
        EXPECT_EQ(std::string(find.error->what()).rfind(c.error, 0), 0U) << find.error->what();
        EXPECT_EQ(find.size, 0);
      } else {
        EXPECT_FALSE(find.error);
        EXPECT_EQ(ReadAll(find.path), ChunkAt(saving.bytes, find.offset));
      }
    }
    std::vector<std::string> expected;
    for (int n : {1, 3, 4}) expected.push_back(fs::path(saving.PathOf(n)).filename());
    // True only in the row that plants a file. Its content must still be the planted one, as the
    // save may not replace it.
    if (fs::exists(planted)) {
      EXPECT_EQ(ReadAll(planted), Bytes("planted"));
      expected.push_back(fs::path(planted).filename());
    }
    // The planted name was added last, and the lists are compared entry by entry.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(saving.out), expected) << "no partial file";
  }
}

TEST(SaveFindsTest, AStopEndsTheRunAndRemovesTheFileUnderWay) {
  Saving saving(testing::NestedAndOverlappingWaves());
  // The stop comes while the first file is reported saved: the second is
  // under way when the copy sees it.
  std::atomic<bool> stop = false;
  // Set from within the report of find 1, so the stop falls at the same point in each run without
  // any timing.
  saving.report.onSaved = [&] { stop = true; };
  EXPECT_THROW(saving.Save(AtomicFile::Overwrite::No, &stop), Interrupted);
  EXPECT_FALSE(saving.state.SourceFile.IsOpen());
  // The find under way when the stop was seen is not reported, not even as failed.
  ASSERT_EQ(saving.report.finds.size(), 1U);
  EXPECT_EQ(Listing(saving.out),
            std::vector<std::string>{fs::path(saving.PathOf(1)).filename().string()});
  // The find finished before the stop stays, and stays whole.
  EXPECT_EQ(ReadAll(saving.PathOf(1)), ChunkAt(saving.bytes, saving.state.Waves.WavePositions(1)));
}

}  // namespace
}  // namespace tolvane
