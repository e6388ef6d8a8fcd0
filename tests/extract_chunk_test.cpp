/*
 * Runs ExtractChunk on real files in a temporary directory and checks the copy, the error text and
 * what is left on disk. Searched writes a source file and fills the table by a search; Extract
 * then copies one numbered entry and turns an Error into its text. Failures in the middle of a
 * copy come from replaced system calls, which are put in place only after the source has been
 * searched. The tests hold the copy to one main rule: a regular destination ends up either
 * complete or exactly as it was, with no extra file beside it.
 */
#include "save/extract_chunk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/errors.h"
#include "engine/search.h"
#include "io/sys_calls.h"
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
  // Must stay declared before path, whose initializer writes the source file into this directory.
  TempDir dir;
  ScanState state;
  std::string path;

  explicit Searched(const Data& bytes) : path(dir.Write("source.bin", bytes)) { Search(); }

  // Can be run again on the same state after the file was changed, so that the table matches the
  // file once more.
  void Search() {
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
      // The source has to be closed on the failing path too, so this is checked before either
      // return.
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
  // The empty chunk takes 8 bytes at offset 4 and is number 1; the wave at offset 12 is number 2.
  Searched source(Cat({Bytes("junk"), Chunk(0, {}), wave, Bytes("\0pad")}));
  const std::string dest = source.dir.Path("out.wav");
  // The chunk is 13 bytes, so a copy that only wrote over the start of the old file would leave 87
  // bytes of z behind.
  source.dir.Write("out.wav", Data(100, 'z'));  // an existing larger file is replaced
  EXPECT_EQ(source.Extract(2, dest), "");
  EXPECT_EQ(ReadAll(dest), wave);
  EXPECT_EQ(source.Extract(1, dest), "");
  EXPECT_EQ(ReadAll(dest), Chunk(0, {}));
}

TEST(ExtractChunkTest, AFailedCopyLeavesTheDestinationAsItWas) {
  struct Case {
    const char* name;
    Data bytes;
    int number;
    std::string error;
  };
  // The first two cases fail on the number before the chunk matters. In the others the chunk is at
  // fault: two of four length bytes, 100 bytes claimed with 5 present, and a length below zero.
  const Case cases[] = {
      {"number 0", Chunk(0, {}), 0, "Bereichsüberschreitung"},
      {"number 1001", Chunk(0, {}), 1001, "Bereichsüberschreitung"},
      {"length cut off", Bytes("RIFF\1\2"), 1, "Lesen nach Dateiende (EOF)"},
      {"body past the end", Chunk(100, Bytes("short")), 1, "Lesen nach Dateiende (EOF)"},
      {"negative length", Cat({Bytes("abcdefgh"), Chunk(-4, Bytes("zz"))}), 1,
       "Ungültige Chunk-Länge (negativ)"},
  };
  for (const Case& c : cases) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", over an existing file" : ""));
      Searched source(c.bytes);
      const std::string dest = source.dir.Path("out.wav");
      if (existing) source.dir.Write("out.wav", Bytes("keep me"));
      // Comparing the whole listing also catches a leftover file under a temporary name.
      const auto before = source.dir.Names();
      EXPECT_EQ(source.Extract(c.number, dest), c.error);
      EXPECT_EQ(source.dir.Names(), before) << "nothing created, nothing left behind";
      if (existing) {
        EXPECT_EQ(ReadAll(dest), Bytes("keep me"));
      }
    }
  }
}

/// Replaces single system calls for one scope; each test states its faults.
struct Faults {
  // Starts as a copy of the calls in force, so a test replaces single members and the rest keep
  // working.
  sys::Calls calls = sys::Active();
  // Optional, so that a test can end the replacement with reset before it inspects the files.
  std::optional<sys::ScopedSysCalls> scope;
  void Apply() { scope.emplace(calls); }
};

/// A source whose one chunk has a body of more than one copy block.
Data BigChunk() {
  Data body(3 << 20);
  // The pattern repeats only every 256 bytes, so a piece copied from a shifted position shows
  // unless the shift is a multiple of 256.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
  return Cat({Bytes("lead"), Chunk(static_cast<std::int32_t>(body.size()), body)});
}

// The replaced calls capture nothing, so their counter and path have static storage and are set
// anew for each case.
int preads = 0;
std::string shrinkPath;

TEST(ExtractChunkTest, FaultsDuringTheCopyKeepAnExistingDestination) {
  struct Case {
    const char* name;
    void (*inject)(sys::Calls&);
    std::string error;
  };
  const Case cases[] = {
      {"EIO in the second body piece",
       [](sys::Calls& calls) {
         calls.pread = [](int fd, void* buffer, std::size_t count, off_t at) -> ssize_t {
           // The first read succeeds, so the error strikes when the copy is already under way. It
           // is reported as 1000 plus errno, and EIO is 5.
           if (++preads == 2) {
             errno = EIO;
             return -1;
           }
           return ::pread(fd, buffer, count, at);
         };
       },
       "I/O-Fehler 1005"},
      {"the disk fills up",
       [](sys::Calls& calls) {
         calls.write = [](int fd, const void* buffer, std::size_t count) -> ssize_t {
           // Lets small writes such as the tag and length through and fails on a large body block.
           if (count > 100000) {
             errno = ENOSPC;
             return -1;
           }
           return ::write(fd, buffer, count);
         };
       },
       "Kapazität der Diskette/Festplatte erschöpft"},
      {"the source shrinks after the length check",
       [](sys::Calls& calls) {
         calls.pread = [](int fd, void* buffer, std::size_t count, off_t at) -> ssize_t {
           // Cuts the source exactly where this read would begin, so the read returns 0 bytes
           // although the length was valid when checked.
           if (++preads == 2 && ::truncate(shrinkPath.c_str(), at) != 0) return -1;
           return ::pread(fd, buffer, count, at);
         };
       },
       "Lesen nach Dateiende (EOF)"},
      {"the flush fails",
       [](sys::Calls& calls) {
         calls.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "I/O-Fehler 1005"},
      {"the rename fails",
       [](sys::Calls& calls) {
         // By now the new content is complete under another name; the listing check below shows
         // that this file is removed again.
         calls.rename = [](const char*, const char*) {
           errno = EACCES;
           return -1;
         };
       },
       "Dateizugriff verweigert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Searched source(BigChunk());
    const std::string dest = source.dir.Write("out.wav", Bytes("the user's file"));
    ::chmod(dest.c_str(), 0640);
    const auto before = source.dir.Names();
    preads = 0;
    shrinkPath = source.path;
    // Made after the source was written and searched, so the faults meet only the copy.
    Faults faults;
    c.inject(faults.calls);
    faults.Apply();
    EXPECT_EQ(source.Extract(1, dest), c.error);
    faults.scope.reset();
    EXPECT_EQ(ReadAll(dest), Bytes("the user's file"));
    EXPECT_EQ(source.dir.Names(), before);
  }
  // Without faults the same copy replaces the file and keeps its permissions.
  const Data bytes = BigChunk();
  Searched source(bytes);
  const std::string dest = source.dir.Write("out.wav", Bytes("old"));
  ::chmod(dest.c_str(), 0640);
  EXPECT_EQ(source.Extract(1, dest), "");
  // The chunk starts after the 4 bytes of "lead".
  EXPECT_EQ(ReadAll(dest), Data(bytes.begin() + 4, bytes.end()));
  struct stat status {};
  ASSERT_EQ(::stat(dest.c_str(), &status), 0);
  // The mask drops the file type and keeps the permission bits. 0640 is neither 0600 nor 0644, so
  // a default mode would not pass for a kept one.
  EXPECT_EQ(status.st_mode & 07777, 0640U);
}

/// The stop flag of the copy under test, set by the write of its first
/// body block (the second write: the tag and length field come first).
std::atomic<bool>* stopAtFirstBlock = nullptr;
int writes = 0;

ssize_t WriteThenStop(int fd, const void* buffer, std::size_t count) {
  // The flag goes up before the block is written, yet the write still succeeds, so only the copy's
  // own look at the flag can end it.
  if (++writes == 2) *stopAtFirstBlock = true;
  return ::write(fd, buffer, count);
}

TEST(ExtractChunkTest, AStopDuringTheCopyLeavesNothingBehind) {
  Searched source(BigChunk());
  const std::string dest = source.dir.Write("out.wav", Bytes("the user's file"));
  const auto before = source.dir.Names();
  std::atomic<bool> stop = false;
  stopAtFirstBlock = &stop;
  writes = 0;
  sys::Calls calls = sys::Active();
  calls.write = &WriteThenStop;
  {
    const sys::ScopedSysCalls scoped(calls);
    // Called directly, since Extract passes no stop flag and catches only Error.
    EXPECT_THROW(ExtractChunk(source.state, source.path, 1, dest, &stop), Interrupted);
  }
  EXPECT_EQ(writes, 2) << "seen between blocks";
  EXPECT_FALSE(source.state.SourceFile.IsOpen());
  EXPECT_EQ(ReadAll(dest), Bytes("the user's file"));
  EXPECT_EQ(source.dir.Names(), before);
}

std::string swapDest;
std::string swapTarget;

/// Swaps the destination for a link to swapTarget just before it is opened.
int OpenAfterSwap(const char* path, int flags, mode_t mode) {
  // Only an open by this exact name is preceded by the swap; other files open as usual.
  if (path == swapDest) {
    ::unlink(path);
    if (::symlink(swapTarget.c_str(), path) != 0) return -1;
  }
  return ::open(path, flags, mode);
}

TEST(ExtractChunkTest, ADestinationSwappedForALinkHarmsNothing) {
  const Data bytes = Cat({Bytes("head"), Chunk(3, Bytes("abc"))});
  for (const bool toSource : {true, false}) {
    SCOPED_TRACE(toSource ? "link to the source" : "link to another file");
    Searched source(bytes);
    const std::string victim = source.dir.Write("victim", Bytes("victim's bytes"));
    swapDest = source.dir.Write("out.wav", Bytes("old destination"));
    swapTarget = toSource ? source.path : victim;
    // A second hard link keeps the old content reachable after the swap has removed its name.
    const std::string moved = source.dir.Path("moved.wav");
    ::link(swapDest.c_str(), moved.c_str());  // the old destination, kept to look at
    Faults faults;
    faults.calls.open = &OpenAfterSwap;
    faults.Apply();
    const std::string error = source.Extract(1, swapDest);
    faults.scope.reset();
    EXPECT_EQ(ReadAll(source.path), bytes);
    EXPECT_EQ(ReadAll(victim), Bytes("victim's bytes"));
    EXPECT_EQ(ReadAll(moved), Bytes("old destination"));
    if (toSource) {
      // The name was an ordinary file until it was opened, so the refusal must come from looking
      // at what the open reached.
      EXPECT_EQ(error, "Ziel ist die durchsuchte Datei selbst");
    } else {
      // The link itself is replaced by the new file; its target is never written.
      EXPECT_EQ(error, "");
      EXPECT_EQ(ReadAll(swapDest), Chunk(3, Bytes("abc")));
      struct stat status {};
      // stat would follow a link and report its target; lstat shows what stands at the name
      // itself.
      ASSERT_EQ(::lstat(swapDest.c_str(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode));
    }
  }
}

TEST(ExtractChunkTest, NonRegularDestinationsAreWrittenDirectlyAndNeverWaitedFor) {
  Searched source(Chunk(3, Bytes("abc")));
  const std::string fifo = source.dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(source.Extract(1, fifo), "I/O-Fehler " + std::to_string(1000 + ENXIO))
      << "no reader: fails at once";
  // Without O_NONBLOCK this open would itself wait for a writer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(source.Extract(1, fifo), "");
  // The chunk is 11 bytes; the larger buffer would also show anything written after it.
  Data got(64);
  // A failed read returns -1, which would become a huge size without the lower limit of 0.
  got.resize(
      static_cast<std::size_t>(std::max<ssize_t>(0, ::read(reader, got.data(), got.size()))));
  ::close(reader);
  EXPECT_EQ(got, Chunk(3, Bytes("abc")));
  EXPECT_EQ(source.Extract(1, "/dev/null"), "");
  // No temporary file was left for the pipe or the device, and the pipe itself was not replaced.
  EXPECT_EQ(source.dir.Names(), (std::vector<std::string>{"fifo", "source.bin"}));
}

TEST(ExtractChunkTest, UsesAnEntryAboveWaveCountAsItStands) {
  Searched source(Cat({Chunk(0, {}), Chunk(1, Bytes("a"))}));
  testing::RecordingObserver observer(source.state);
  // This search finds one chunk and lowers the count to 1, but entry 2 keeps the offset from the
  // first search.
  SearchAlternate(source.state, source.dir.Write("other", Chunk(0, {})), observer);
  ASSERT_EQ(source.state.Waves.WaveCount(), 1);
  EXPECT_EQ(source.Extract(2, source.dir.Path("two.wav")), "");
  EXPECT_EQ(ReadAll(source.dir.Path("two.wav")), Chunk(1, Bytes("a")));
}

TEST(ExtractChunkTest, ASourceChangedSinceTheSearchIsNotCopiedFrom) {
  Searched source(Cat({Bytes("0123456789"), Chunk(2, Bytes("ab"))}));
  // Written in place, replaced by a file of the same size, shortened so
  // that the offset lies past its end: nothing is created from any.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"written in place",
       [&] {
         // Offset 10, where the chunk was, now holds another tag with a believable length of 1, so
         // reading the length alone would not reveal the change.
         source.dir.Write("source.bin", Cat({Bytes("0123456789XXXX"), Le32(1), Bytes("q")}));
       }},
      {"replaced",
       [&] { ::rename(source.dir.Write("new", Data(20, 'n')).c_str(), source.path.c_str()); }},
      {"shortened", [&] { source.dir.Write("source.bin", Bytes("0123")); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Makes the file as the previous change left it the new reference, so each change is judged
    // alone.
    source.Search();
    change();
    EXPECT_EQ(source.Extract(1, source.dir.Path("a.wav")), "Datei wurde seit der Suche verändert");
    EXPECT_FALSE(Exists(source.dir.Path("a.wav")));
  }
}

TEST(ExtractChunkTest, NeverWritesOverItsOwnSource) {
  const Data bytes = Cat({Bytes("head"), Chunk(3, Bytes("abc"))});
  Searched source(bytes);
  const std::string link = source.dir.Path("link.wav");
  const std::string hard = source.dir.Path("hard.wav");
  ASSERT_EQ(::symlink(source.path.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(source.path.c_str(), hard.c_str()), 0);
  source.Search();  // a new link changes the file's status: as searched now
  const std::string dotted = source.dir.Path("./source.bin");
  // Four names for one file: comparing path strings would catch only the first.
  for (const std::string& dest : {source.path, link, hard, dotted}) {
    EXPECT_EQ(source.Extract(1, dest), "Ziel ist die durchsuchte Datei selbst") << dest;
    EXPECT_EQ(ReadAll(source.path), bytes);
  }
}

TEST(ExtractChunkTest, DestinationFailuresKeepTheSourceIntact) {
  const Data bytes = Chunk(3, Bytes("abc"));
  Searched source(bytes);
  EXPECT_EQ(source.Extract(1, "/dev/full"), "Kapazität der Diskette/Festplatte erschöpft");
  // A missing directory for the destination reads as an invalid name, while a missing source reads
  // as file not found.
  EXPECT_EQ(source.Extract(1, source.dir.Path("no-dir/x.wav")), "Ungültiger Dateiname");
  EXPECT_EQ(source.Extract(1, source.dir.Path("")), "Dateizugriff verweigert");
  EXPECT_EQ(ReadAll(source.path), bytes);
  // Failed copies leave the search result in place.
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
