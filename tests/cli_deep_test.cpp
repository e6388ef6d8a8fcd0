// tolvane-cli --deep: the sounds inside a game archive's compressed members,
// each at its address, listed by scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "base/explain.h"
#include "base/stream_address.h"
#include "cli/json.h"
#include "samples/wave_builder.h"
#include "support/cli_run.h"
#include "support/run_program.h"
#include "support/scan_schema.h"
#include "support/sound_check.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::ReadAll;
using testing::RunCli;
using testing::ScanLines;
using testing::TempDir;

/// A .pk3 as games ship them: sox's waves in folders, deflated by zip, the
/// archive at an odd offset among other bytes. Member names hold the
/// characters an address must escape or keep.
struct GameArchive {
  // The waves are made at 8000, 11025 and 14050 Hz, so no two members hold the same bytes and a
  // find credited to the wrong member fails the content and size checks of the tests below.
  GameArchive() {
    members = {"sound/weapons/rocket.wav", "sound/a:b 50%.wav", "music/\xC3\xA4.wav"};
    int rate = 8000;
    for (const std::string& name : members) {
      const std::filesystem::path path = dir.Path("tree/" + name);
      std::filesystem::create_directories(path.parent_path());
      // Moving the tone frees the name tone.wav for the next round and leaves only finished
      // members under tree/, the folder that gets zipped.
      std::filesystem::rename(testing::SoxTone(dir, "tone.wav", {"-b", "16"}, rate, 1), path);
      rate += 3025;
    }
    // zip runs inside tree/ so that the stored names start at sound/ or music/ and equal the
    // entries of members. The archive goes one folder up, outside what is being zipped.
    const auto zip = testing::RunProgram(
        "/bin/sh", {"-c", "cd '" + dir.Path("tree") + "' && zip -q -9 -r ../game.pk3 ."});
    // A constructor cannot use gtest's ASSERT macros, which return from the function, so a failed
    // zip ends the test by exception.
    if (zip.status != 0) throw std::runtime_error("zip failed: " + zip.err);
    pk3 = ReadAll(dir.Path("game.pk3"));
    // The 4099 bytes in front shift every offset: a local header at 0 in pk3 stands at 4099 in the
    // pak. EntryOffset adds the same number, so the two must change together.
    path = dir.Write("game.pak",
                     testing::Cat({samples::JunkBytes(4099, 1), pk3, samples::JunkBytes(17, 2)}));
  }

  /// Where the local header of name starts in the pak.
  std::int64_t EntryOffset(const std::string& name) const {
    // The signature of a zip local file header. The central directory repeats the names under
    // another signature, so its entries are not matched here.
    const std::string header = std::string("PK\x03\x04", 4);
    const std::string bytes(pk3.begin(), pk3.end());
    for (std::size_t at = bytes.find(header); at != std::string::npos;
         at = bytes.find(header, at + 1)) {
      // The name follows the 30 fixed bytes of a local header. Comparing it also passes over a
      // signature that turns up by chance in compressed data. A name that begins another member's
      // name could match the wrong entry, so members must not hold such a pair.
      if (bytes.compare(at + 30, name.size(), name) == 0)
        return 4099 + static_cast<std::int64_t>(at);
    }
    // Thrown rather than asserted because the function returns a value, which a fatal gtest
    // assertion does not allow.
    throw std::runtime_error("no entry " + name);
  }

  TempDir dir;
  // Names relative to tree/, used both as paths on disk and as the member names expected in
  // addresses. Their order need not be the order of the entries in the archive.
  std::vector<std::string> members;
  // The archive without the bytes around it; offsets in it are 4099 lower than in the pak.
  std::vector<std::uint8_t> pk3;
  std::string path;
};

// Scans the same pak twice, first to show that the plain search sees nothing in deflated data,
// then with --deep, and checks each JSON line against the member it names.
TEST(CliDeepTest, EveryWaveInADeflatedArchiveIsFoundAtItsMember) {
  const GameArchive game;
  // The last line of a scan is its summary, which carries the number of finds.
  EXPECT_EQ(ScanLines({"--unlimited", game.path}).back().at("count"), 0)
      << "without --deep nothing is found";

  const std::vector<cli::Json> lines = ScanLines({"--unlimited", "--deep", game.path});
  ASSERT_EQ(lines.size(), game.members.size() + 1);
  std::set<std::string> found;
  for (std::size_t i = 0; i < game.members.size(); ++i) {
    const cli::Json& line = lines[i];
    // zip chooses the order of its entries, so the member is read from the line and the expected
    // offset and size are looked up from it, not from members[i].
    const std::string member = line.at("layers").at(0).at("member");
    found.insert(member);
    const std::int64_t entry = game.EntryOffset(member);
    // Two offsets are in play: this one counts in the decoded member, where the wave is the first
    // byte, and the layer's offset counts in the pak, where the entry's local header starts.
    EXPECT_EQ(line.at("offset"), 0);
    EXPECT_EQ(line.at("layers").size(), 1u);
    EXPECT_EQ(line.at("layers").at(0).at("offset"), entry);
    EXPECT_EQ(line.at("layers").at(0).at("codec"), "zip");
    EXPECT_EQ(line.at("address"), AddressText({{entry, "zip", member}}, 0));
    EXPECT_EQ(line.value("name", ""), member) << "named by its member";
    EXPECT_EQ(line.at("size"), std::filesystem::file_size(game.dir.Path("tree/" + member)));
    EXPECT_EQ(line.at("end"), "exact");
  }
  // The loop alone would pass if one member were listed three times; comparing the sets shows that
  // each was found.
  EXPECT_EQ(found, std::set<std::string>(game.members.begin(), game.members.end()));

  // The text form prints the same addresses where offsets stand.
  const auto text = RunCli({"scan", "--deep", game.path});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const std::string& member : game.members) {
    const std::string address = AddressText({{game.EntryOffset(member), "zip", member}}, 0);
    // The tabs on both sides make the address match as a whole field, not as the start of a longer
    // one.
    EXPECT_NE(text.out.find("\taddress " + address + "\twave\t"), std::string::npos)
        << address << "\n"
        << text.out;
  }
}

// Packs an AIFF, 5 junk bytes and a wave into one gzip stream behind 3 bytes of junk, then
// compares the formats found, in stream order, under different options.
TEST(CliDeepTest, DeepSearchesEveryFormatUnlessFormatsNamesSome) {
  const TempDir dir;
  const std::string aiff = testing::SoxTone(dir, "tone.aiff", {"-b", "16"}, 8000, 1);
  const std::string wave = testing::SoxTone(dir, "tone.wav", {"-b", "16"}, 8000, 1);
  dir.Write("both.bin", testing::Cat({ReadAll(aiff), samples::JunkBytes(5, 3), ReadAll(wave)}));
  const auto gzip = testing::RunProgram(
      "/bin/sh", {"-c", "cd '" + dir.Path("") + "' && gzip -c both.bin > both.gz"});
  ASSERT_EQ(gzip.status, 0) << gzip.err;
  const std::string path =
      dir.Write("pack.bin", testing::Cat({samples::JunkBytes(3, 4), ReadAll(dir.Path("both.gz"))}));
  const auto formats = [&](std::vector<std::string> args) {
    // args is taken by value, so adding the option in front and the path at the end leaves the
    // caller's list alone.
    args.insert(args.begin(), "--unlimited");
    args.push_back(path);
    std::vector<std::string> found;
    for (const cli::Json& line : ScanLines(args)) {
      // The summary line has no format and is passed over.
      if (line.contains("format")) found.push_back(line.at("format"));
    }
    return found;
  };
  EXPECT_EQ(formats({"--deep"}), (std::vector<std::string>{"aiff", "wave"}));
  // Both orders are tried because --deep widens the search by itself: an explicit --formats must
  // win whether it is read before or after.
  EXPECT_EQ(formats({"--deep", "--formats", "wave"}), std::vector<std::string>{"wave"});
  EXPECT_EQ(formats({"--formats", "wave", "--deep"}), std::vector<std::string>{"wave"});
}

TEST(CliDeepTest, AnArchiveCutShortListsItsLastStreamAsTruncated) {
  const GameArchive game;
  // The member stored last is picked by its offset, since the order of members says nothing about
  // it. Cutting there leaves the other entries whole.
  const std::string last = *std::max_element(game.members.begin(), game.members.end(),
                                             [&](const std::string& a, const std::string& b) {
                                               return game.EntryOffset(a) < game.EntryOffset(b);
                                             });
  // Cut inside the last member's data, well after its wave's header.
  const std::int64_t entry = game.EntryOffset(last);
  std::vector<std::uint8_t> bytes = ReadAll(game.path);
  // The cut keeps the 30 fixed header bytes, the name and 600 bytes more. For music/ä.wav, whose
  // name is 12 bytes in UTF-8, that is 642 bytes from the entry. The central directory goes too,
  // so members must be found from their local headers.
  bytes.resize(static_cast<std::size_t>(entry + 30 + static_cast<std::int64_t>(last.size()) + 600));
  const std::string cut = game.dir.Write("cut.pak", bytes);

  const std::vector<cli::Json> lines = ScanLines({"--unlimited", "--deep", cut});
  // One line for each member's wave, one for the truncated stream and one for the summary.
  ASSERT_EQ(lines.size(), game.members.size() + 2);
  // The stream's line follows the finds inside it: its verdict is known
  // once it is decoded to its end.
  const cli::Json& stream = lines[game.members.size()];
  EXPECT_EQ(stream.at("stream"), LayersText({{entry, "zip", last}}));
  EXPECT_EQ(stream.at("verdict"), "truncated");
  // How much comes out of the 600 bytes depends on how zip deflated them, so only progress is
  // checked, not a count.
  EXPECT_GT(stream.at("decoded").get<std::int64_t>(), 0);
  // The wave's header was decoded before the cut, so the find is still listed and takes its size
  // from that header, while its end is marked truncated.
  const cli::Json& find = lines[game.members.size() - 1];
  EXPECT_EQ(find.at("layers").at(0).at("member"), last);
  EXPECT_EQ(find.at("end"), "truncated");
  EXPECT_EQ(find.at("size"), std::filesystem::file_size(game.dir.Path("tree/" + last)))
      << "the size the wave claims";
}

// Lays out 21 junk bytes, a wave, the same wave gzipped and the wave again. Two waves lie in the
// file's own bytes, and their text lines must not change under --deep apart from the number of the
// second.
TEST(CliDeepTest, FindsOfTheFilesOwnBytesArePrintedAsWithoutDeep) {
  TempDir dir;
  const std::vector<std::uint8_t> wave =
      ReadAll(testing::SoxTone(dir, "t.wav", {"-b", "16"}, 8000, 1));
  const auto gzip = testing::RunProgram("/bin/sh", {"-c", "gzip -c '" + dir.Path("t.wav") + "'"});
  // The program's output is captured as a string; the compressed bytes are copied out of it
  // unchanged.
  const std::vector<std::uint8_t> gz(gzip.out.begin(), gzip.out.end());
  const std::string path =
      dir.Write("mixed", testing::Cat({samples::JunkBytes(21, 1), wave, gz, wave}));
  const auto deep = RunCli({"scan", "--deep", path});
  const auto plain = RunCli({"scan", "--formats", "wave,rifx", path});
  ASSERT_EQ(deep.status, 0) << deep.err;
  std::vector<std::string> deepLines;
  std::istringstream in(deep.out);
  for (std::string line; std::getline(in, line);) {
    // Finds inside streams are the ones printed with an address. Dropping them leaves the two
    // plain finds and the summary, the 3 lines expected below.
    if (line.find("\taddress ") == std::string::npos) deepLines.push_back(line);
  }
  std::vector<std::string> plainLines;
  std::istringstream plainIn(plain.out);
  for (std::string line; std::getline(plainIn, line);) plainLines.push_back(line);
  ASSERT_EQ(deepLines.size(), 3u) << deep.out;
  ASSERT_EQ(plainLines.size(), 3u) << plain.out;
  EXPECT_EQ(deepLines[0], plainLines[0]);
  // The last wave is the third find with --deep, the second without.
  EXPECT_EQ(deepLines[1], "  3" + plainLines[1].substr(3));
  // The gzip stream starts after the junk and the first wave, and its wave starts at decoded byte
  // 0. gzip layers carry no member name here.
  const std::string inside =
      AddressText({{21 + static_cast<std::int64_t>(wave.size()), "gzip", std::nullopt}}, 0);
  EXPECT_NE(deep.out.find("\taddress " + inside + "\t"), std::string::npos) << deep.out;
}

// Each member saved under its own name, byte for byte what unzip unpacks.
TEST(CliDeepTest, ExtractAllSavesEachMembersWaveAsUnzipUnpacksIt) {
  const GameArchive game;
  // unzip works on the bare archive and gives a reference that does not depend on the program's
  // own decoder.
  const auto unzip = testing::RunProgram(
      "unzip", {"-q", game.dir.Path("game.pk3"), "-d", game.dir.Path("unzipped")});
  ASSERT_EQ(unzip.status, 0) << unzip.err;
  const std::string out = game.dir.Path("out");
  const auto all = RunCli({"extract", "--deep", "--all", "--json", game.path, out});
  ASSERT_EQ(all.status, 0) << all.err;
  const cli::Json manifest = cli::Json::parse(all.out);
  ASSERT_EQ(manifest.at("finds").size(), game.members.size());
  for (const cli::Json& find : manifest.at("finds")) {
    // Parsing the printed address gives back the raw member name, so this also checks that the
    // colon and percent sign in "a:b 50%.wav" survive escaping and parsing.
    const std::optional<Address> address = ParseAddress(find.at("address").get<std::string>());
    ASSERT_TRUE(address.has_value()) << find;
    ASSERT_EQ(address->layers.size(), 1u);
    const std::string member = *address->layers[0].member;
    // The part after the last slash: "sound/a:b 50%.wav" gives "a:b 50%.wav". A name without a
    // slash would stay whole, because npos + 1 wraps to 0.
    const std::string base = member.substr(member.find_last_of('/') + 1);
    char prefix[32];
    // The number is padded to four digits, so find 2 is saved as game-0002- followed by the base
    // name.
    std::snprintf(prefix, sizeof prefix, "/game-%04d-", find.at("number").get<int>());
    EXPECT_EQ(find.value("name", ""), member);
    // Shown as every file name is: the % of "50%" as %25.
    EXPECT_EQ(find.at("path"), ShownName(out + prefix + base));
    // The escaping is for display only: on disk the file keeps its raw name, so it is opened by
    // that and not by the manifest's path.
    EXPECT_EQ(ReadAll(out + prefix + base), ReadAll(game.dir.Path("unzipped/" + member))) << member;
  }
}

// Extracts twice, once into a folder that does not exist yet and once into one where sound is a
// symbolic link to another directory. The second run must refuse the members below sound/ and
// still save the one below music/.
TEST(CliDeepTest, KeepFoldersSavesEachFindBelowItsMembersFoldersNeverThroughALink) {
  const GameArchive game;
  for (const bool planted : {false, true}) {
    SCOPED_TRACE(planted ? "a link planted where sound/ belongs" : "fresh");
    const std::string out = game.dir.Path(planted ? "planted" : "kept");
    // The link's target, made afresh for each round. It has to stay empty, which is how a write
    // that followed the link would show.
    const TempDir aside;
    if (planted) {
      std::filesystem::create_directory(out);
      std::filesystem::create_directory_symlink(aside.Path(""), out + "/sound");
    }
    const auto all =
        RunCli({"extract", "--deep", "--keep-folders", "--all", "--json", game.path, out});
    // One failed find sets the status to 1 but does not stop the run: the manifest still lists
    // every find, each with its own error or null.
    EXPECT_EQ(all.status, planted ? 1 : 0) << "a find that failed: status 1\n" << all.err;
    const cli::Json manifest = cli::Json::parse(all.out);
    ASSERT_EQ(manifest.at("finds").size(), game.members.size());
    for (const cli::Json& find : manifest.at("finds")) {
      const std::string member =
          *ParseAddress(find.at("address").get<std::string>())->layers[0].member;
      const auto slash = member.find_last_of('/');
      char name[32];
      std::snprintf(name, sizeof name, "game-%04d-", find.at("number").get<int>());
      // The numbered prefix goes between folder and base name: as find 1, sound/weapons/rocket.wav
      // becomes sound/weapons/game-0001-rocket.wav below out.
      const std::string path =
          out + "/" + member.substr(0, slash + 1) + name + member.substr(slash + 1);
      // Shown as every file name is: the % of "50%" as %25.
      EXPECT_EQ(find.at("path"), ShownName(path));
      if (planted && member.starts_with("sound/")) {
        EXPECT_FALSE(find.at("error").is_null()) << member;
      } else {
        EXPECT_TRUE(find.at("error").is_null()) << find;
        EXPECT_EQ(ReadAll(path), testing::ReadAll(game.dir.Path("tree/" + member)));
      }
    }
    EXPECT_TRUE(std::filesystem::is_empty(aside.Path(""))) << "nothing written through the link";
  }
}

// Builds a wave in gzip, in a stored zip member, in gzip again, then reaches it by its find number
// with extract and play.
TEST(CliDeepTest, ExtractAndPlayReachAWaveThreeStreamsDeep) {
  TempDir dir;
  const std::string wave = testing::SoxTone(dir, "t.wav", {"-b", "16"}, 11025, 2);
  // The random bytes set the offsets in the expected address: 33 before the outer gzip, 101 before
  // the zip inside it and 7 before the wave in the innermost gzip. zip -0 stores in.gz
  // uncompressed, and the member still counts as one of the three streams.
  const auto make = testing::RunProgram(
      "/bin/sh",
      {"-c",
       "cd '" + dir.Path("") + "' && (head -c 7 /dev/urandom; cat t.wav) | gzip -c > in.gz" +
           " && zip -q -0 mid.zip in.gz && (head -c 101 /dev/urandom; cat mid.zip) | gzip -9 -c" +
           " > outer.gz && (head -c 33 /dev/urandom; cat outer.gz) > nested"});
  ASSERT_EQ(make.status, 0) << make.err;
  const std::string nested = dir.Path("nested");
  const std::string dest = dir.Path("one.wav");
  const auto one = RunCli({"extract", "--deep", nested, "1", dest});
  ASSERT_EQ(one.status, 0) << one.err;
  // Only the part before the arrow is compared, which leaves the destination path out.
  EXPECT_EQ(one.out.substr(0, one.out.find(" -> ")),
            "find 1 at address 33/gzip/101/zip:in.gz/0/gzip/7");
  EXPECT_EQ(ReadAll(dest), ReadAll(wave));
  // dest already exists from the first extract. The run at depth 3 writes to it again and
  // succeeds, so the status 2 here comes from the depth and not from the file.
  EXPECT_EQ(RunCli({"extract", "--deep", "--depth", "2", nested, "1", dest}).status, 2)
      << "two streams deep it is not found";
  EXPECT_EQ(RunCli({"extract", "--deep", "--depth", "3", nested, "1", dest}).status, 0)
      << "three streams deep it is";

  testing::DiskAudio disk(dir.Path("played.raw"));
  const auto play = RunCli({"play", "--deep", nested, "1"});
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_TRUE(
      testing::PlayedSound(disk.Played(), testing::DecodedSamples(wave), testing::Extent::Whole));
}

// Inside streams the decoder reads the bytes where the search finds them:
// --details and --as-wav tell and save the sound, not the file's bytes there.
TEST(CliDeepTest, DetailsAndAsWavDecodeTheSoundsInsideMembers) {
  const GameArchive game;
  const std::vector<cli::Json> lines = ScanLines({"--unlimited", "--deep", "--details", game.path});
  ASSERT_EQ(lines.size(), game.members.size() + 1);
  for (std::size_t i = 0; i < game.members.size(); ++i) {
    const std::string member = lines[i].at("layers").at(0).at("member");
    const std::string wave = game.dir.Path("tree/" + member);
    EXPECT_EQ(lines[i].at("verdict"), "ok") << lines[i];
    // The count is checked against a decode of the source file under tree/, which never went
    // through the zip.
    EXPECT_EQ(lines[i].at("frames").get<std::size_t>(), testing::DecodedSamples(wave).size())
        << member;
  }
  const std::string out = game.dir.Path("decoded");
  const auto all = RunCli({"extract", "--deep", "--as-wav", "--all", game.path, out});
  ASSERT_EQ(all.status, 0) << all.err;
  for (const std::string& name : testing::Listing(out)) {
    // Takes the text after the second dash: in game-0001-rocket.wav the dashes are at 4 and 9, so
    // the name starts at 10. Later dashes would stay part of the name.
    const std::string member = name.substr(name.find('-', name.find('-') + 1) + 1);
    // The slash in front makes the whole base name match. This needs base names that are unique
    // across folders, as the three here are.
    const auto at = std::find_if(game.members.begin(), game.members.end(),
                                 [&](const std::string& m) { return m.ends_with("/" + member); });
    ASSERT_NE(at, game.members.end()) << name;
    // Samples are compared, not bytes, because --as-wav writes a wave of its own whose header may
    // differ from the source's.
    EXPECT_EQ(testing::DecodedSamples(out + "/" + name),
              testing::DecodedSamples(game.dir.Path("tree/" + *at)))
        << name;
  }
  // Without this an empty output folder would pass, as the loop would have nothing to check.
  EXPECT_EQ(testing::Listing(out).size(), game.members.size());
}

// 80 MiB of zeros in a few hundred bytes: past 64 MiB it expands more than
// 1100 times the bytes read. The search lists it capped and goes on.
TEST(CliDeepTest, ABombEndsAtItsCapWithTheNote) {
  TempDir dir;
  const std::string wave = testing::SoxTone(dir, "t.wav", {"-b", "16"}, 8000, 1);
  const auto make = testing::RunProgram(
      "/bin/sh", {"-c", "cd '" + dir.Path("") + "' && head -c 80M /dev/zero | bzip2 -c > bomb.bz2" +
                            " && cat bomb.bz2 t.wav > bombed"});
  ASSERT_EQ(make.status, 0) << make.err;
  const std::int64_t bomb =
      static_cast<std::int64_t>(std::filesystem::file_size(dir.Path("bomb.bz2")));
  const std::vector<cli::Json> lines = ScanLines({"--unlimited", "--deep", dir.Path("bombed")});
  // The capped stream, the plain wave behind it and the summary.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].at("stream"), LayersText({{0, "bzip2", std::nullopt}}));
  EXPECT_EQ(lines[0].at("verdict"), "expansion capped");
  // The stream stops at exactly 64 MiB, 67108864 bytes, leaving 16 MiB of its zeros undecoded.
  EXPECT_EQ(lines[0].at("decoded"), std::int64_t{64} << 20);
  // The wave was appended straight after the compressed bytes, so its offset is the size of
  // bomb.bz2. It lies in the file's own bytes and thus has no layers.
  EXPECT_EQ(lines[1].at("offset"), bomb) << "the wave after the bomb";
  EXPECT_FALSE(lines[1].contains("layers"));
}

// The bytes of a find inside an LZ4 frame or a .lzma stream, saved by
// extract, are the ones the codec's own tool unpacks there.
TEST(CliDeepTest, ExtractSavesWhatTheCodecsToolUnpacks) {
  // codec is the name expected in the address; the two commands are put into a shell line and
  // write to standard output.
  struct Tool {
    const char* codec;
    const char* compress;
    const char* decompress;
  };
  for (const Tool& tool : {Tool{"lz4", "lz4 -q -c", "lz4 -q -dc"},
                           Tool{"lzma", "xz --format=lzma -c", "xz --format=lzma -dc"}}) {
    TempDir dir;
    const std::string wave = testing::SoxTone(dir, "t.wav", {"-b", "16"}, 11025, 2);
    // Junk on both sides of the wave makes a wrong start or length show up as different bytes.
    dir.Write("payload", testing::Cat({samples::JunkBytes(1001, 1), ReadAll(wave),
                                       samples::JunkBytes(77, 2)}));
    const auto compress = testing::RunProgram(
        "/bin/sh", {"-c", "cd '" + dir.Path("") + "' && " + tool.compress + " payload > s"});
    ASSERT_EQ(compress.status, 0) << compress.err;
    const std::string packed =
        dir.Write("packed", testing::Cat({samples::JunkBytes(333, 3), ReadAll(dir.Path("s")),
                                          samples::JunkBytes(55, 4)}));
    const std::vector<cli::Json> lines = ScanLines({"--unlimited", "--deep", packed});
    // The find and the summary: a stream that decoded whole and held a find adds no line of its
    // own.
    ASSERT_EQ(lines.size(), 2u) << tool.codec;
    EXPECT_EQ(lines[0].at("address"), AddressText({{333, tool.codec, std::nullopt}}, 1001));
    const std::int64_t size = lines[0].at("size");

    const auto extract = RunCli({"extract", "--deep", packed, "1", dir.Path("one.wav")});
    ASSERT_EQ(extract.status, 0) << extract.err;
    // tail counts from 1, so +1002 skips the 1001 junk bytes and begins at the wave. head then
    // takes the size that the scan reported, so a wrong size would also fail the comparison with
    // the source wave.
    const auto unpack =
        testing::RunProgram("/bin/sh", {"-c", "cd '" + dir.Path("") + "' && " + tool.decompress +
                                                  " s | tail -c +1002 | head -c " +
                                                  std::to_string(size) + " > unpacked"});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(ReadAll(dir.Path("one.wav")), ReadAll(dir.Path("unpacked"))) << tool.codec;
    EXPECT_EQ(ReadAll(dir.Path("one.wav")), ReadAll(wave)) << tool.codec;
  }
}

TEST(CliDeepTest, DepthGoesWithDeepAndIsBounded) {
  TempDir dir;
  const std::string path = dir.Write("f", samples::JunkBytes(100, 1));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The values sit just outside the range on both sides, and "2x" begins with a valid number, so a
  // parser that stops at the first bad character would wrongly accept it.
  for (const Case& c :
       {Case{{"--depth", "3"}, "--depth goes with --deep"},
        Case{{"--deep", "--depth", "0"}, "--depth must be a whole number from 1 to 16"},
        Case{{"--deep", "--depth", "17"}, "--depth must be a whole number from 1 to 16"},
        Case{{"--deep", "--depth=2x"}, "--depth must be a whole number from 1 to 16"}}) {
    std::vector<std::string> args{"scan"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(path);
    const auto run = RunCli(args);
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The upper bound itself is accepted, even on a file with nothing to find.
  EXPECT_EQ(RunCli({"scan", "--deep", "--depth", "16", path}).status, 0);
}

// A stream deeper than --depth is listed as not searched, never dropped
// without a word: a wave gzipped ten times is out of reach of the default
// depth, and one stream beyond it is said to be.
TEST(CliDeepTest, AStreamPastTheDepthGetsItsOwnLine) {
  TempDir dir;
  testing::SoxTone(dir, "t.wav", {"-b", "16"}, 8000, 1);
  std::string pipe = "cd '" + dir.Path("") + "' && cat t.wav";
  // Each round wraps the output of the one before, so the last gzip is the outermost layer of the
  // file.
  for (int i = 0; i < 10; ++i) pipe += " | gzip -c";
  const auto make = testing::RunProgram("/bin/sh", {"-c", pipe + " > tenfold"});
  ASSERT_EQ(make.status, 0) << make.err;
  const std::string path = dir.Path("tenfold");
  struct Case {
    std::vector<std::string> depth;
    std::string address;  // of the stream not searched
    std::string line;
  };
  // Nine layers: with the default depth of 8, eight are opened and the ninth is recognised but not
  // entered. The tenth, which holds the wave, is never reached.
  const std::string nine = "0/gzip/0/gzip/0/gzip/0/gzip/0/gzip/0/gzip/0/gzip/0/gzip/0/gzip";
  // The second case also covers the singular wording, "1 stream".
  for (const Case& c : {Case{{}, nine, "not searched: deeper than 8 streams; see --depth"},
                        Case{{"--depth", "1"}, "0/gzip/0/gzip",
                             "not searched: deeper than 1 stream; see --depth"}}) {
    std::vector<std::string> args{"scan", "--deep"};
    args.insert(args.end(), c.depth.begin(), c.depth.end());
    args.push_back(path);
    const auto text = RunCli(args);
    EXPECT_EQ(text.status, 0) << text.err;
    // A dash stands where a find would have its number, since the stream is not a find.
    EXPECT_NE(text.out.find("  -\tstream " + c.address + "\t" + c.line + "\n"), std::string::npos)
        << text.out;

    // ScanLines takes the arguments without the command, so "scan" at the front is left out.
    const std::vector<cli::Json> lines = ScanLines({args.begin() + 1, args.end()});
    const auto deep = std::find_if(lines.begin(), lines.end(), [](const cli::Json& line) {
      return line.contains("verdict") && line.at("verdict") == "too deep";
    });
    ASSERT_NE(deep, lines.end()) << c.address;
    EXPECT_EQ(deep->at("stream"), c.address);
    EXPECT_EQ(deep->at("decoded"), 0);
  }
}

// Streams that hold no find and did not decode whole are summed up in one
// line by verdict (--streams lists them one by one, --jsonl always does);
// the summary counts every stream by how it went.
TEST(CliDeepTest, StreamsWithoutFindsAreSummedUpAndCounted) {
  TempDir dir;
  testing::SoxTone(dir, "t.wav", {"-b", "16"}, 8000, 1);
  // Random-looking junk of 200000 bytes is longer than the 128K cap, 131072 bytes, so each of the
  // three gzip streams made from it is cut by the cap.
  dir.Write("junk1", samples::JunkBytes(200000, 1));
  dir.Write("junk2", samples::JunkBytes(200000, 2));
  // The first two streams hold only junk. The third begins with the wave, which is found before
  // the cap ends it. The last wave lies uncompressed in the file, which makes two finds and three
  // capped streams.
  const auto make = testing::RunProgram(
      "/bin/sh", {"-c", "cd '" + dir.Path("") +
                            "' && (gzip -c junk1; gzip -c junk2; cat t.wav junk1 | gzip -c;"
                            " cat junk2 t.wav) > file"});
  ASSERT_EQ(make.status, 0) << make.err;
  const std::string path = dir.Path("file");
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  };
  const std::string summary =
      path + ": 2 finds (original search, unlimited); 3 streams: 3 capped (3 expansion capped)\n";
  const std::string folded =
      "  -\tstreams without finds that did not decode whole: 2 expansion capped; --streams lists "
      "them\n";

  const auto text = RunCli({"scan", "--deep", "--cap", "128K", path});
  ASSERT_EQ(text.status, 0) << text.err;
  // The space after "stream" keeps the folded line, which says "streams", out of this count. The
  // one line left belongs to the stream with the find, which is never folded.
  EXPECT_EQ(count(text.out, "\tstream "), 1u) << text.out;
  // Searching for the two texts joined also checks that the folded line stands directly before the
  // summary.
  EXPECT_EQ(count(text.out, folded + summary), 1u) << text.out;

  const auto every = RunCli({"scan", "--deep", "--cap", "128K", "--streams", path});
  ASSERT_EQ(every.status, 0) << every.err;
  EXPECT_EQ(count(every.out, "\tstream "), 3u) << every.out;
  EXPECT_EQ(count(every.out, "without finds"), 0u) << every.out;
  EXPECT_EQ(count(every.out, summary), 1u) << every.out;

  // --streams is not given here: the JSON form lists all three streams without it.
  const std::vector<cli::Json> lines = ScanLines({"--deep", "--cap", "128K", path});
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const cli::Json& line) { return line.contains("stream"); }),
            3);
  EXPECT_EQ(lines.back().at("streams"),
            cli::Json::parse(R"({"whole": 0, "capped": 3, "damaged": 0, "notSearched": 0,
                                 "reasons": {"expansion capped": 3}})"));
}

TEST(CliDeepTest, CapGoesWithDeepAndTakesAWholeSize) {
  TempDir dir;
  const std::string path = dir.Write("f", samples::JunkBytes(100, 1));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string bad = "--cap must be a whole number of bytes from 1 to 1T";
  // The cases cover an option without --deep, also next to another search option, then zero, a
  // sign, a fraction, a bare suffix, a two-letter suffix and a lower-case one. 1025G is just past
  // the limit, as 1T is 1024G.
  for (const Case& c : {Case{{"--cap", "1M"}, "--cap goes with --deep"},
                        Case{{"--unlimited", "--cap", "1M"}, "--cap goes with --deep"},
                        Case{{"--deep", "--cap", "0"}, bad}, Case{{"--deep", "--cap", "-1"}, bad},
                        Case{{"--deep", "--cap", "1.5M"}, bad}, Case{{"--deep", "--cap", "M"}, bad},
                        Case{{"--deep", "--cap", "2MB"}, bad}, Case{{"--deep", "--cap", "1m"}, bad},
                        Case{{"--deep", "--cap=2T"}, bad}, Case{{"--deep", "--cap=1025G"}, bad},
                        Case{{"--total-cap", "1M"}, "--total-cap goes with --deep"},
                        Case{{"--deep", "--total-cap", "1m"},
                             "--total-cap must be a whole number of bytes from 1 to 1T"}}) {
    std::vector<std::string> args{"scan"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(path);
    const auto run = RunCli(args);
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The other commands that take --deep hold to the same rule, even with an otherwise complete
  // command line.
  for (const char* command : {"extract", "play"}) {
    const auto run = RunCli({command, "--cap", "1M", path, "1"});
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_NE(run.err.find("--cap goes with --deep"), std::string::npos) << run.err;
  }
}

// 3 MiB of zeros, then a wave, gzipped: a cap below it ends the stream
// there, listed with what it decoded; one above it finds the wave.
TEST(CliDeepTest, CapEndsEachStreamAtItsSize) {
  TempDir dir;
  testing::SoxTone(dir, "t.wav", {"-b", "16"}, 8000, 1);
  const auto make = testing::RunProgram(
      "/bin/sh", {"-c", "cd '" + dir.Path("") + "' && (head -c 3M /dev/zero; cat t.wav) | gzip -c" +
                            " > z.gz && (head -c 5 /dev/urandom; cat z.gz) > packed"});
  ASSERT_EQ(make.status, 0) << make.err;
  const std::string path = dir.Path("packed");
  struct Case {
    const char* cap;
    // The decoded size expected when the cap ends the stream, or empty when the cap lies beyond
    // the wave.
    std::optional<std::int64_t> capped;
  };
  // 1M and 1024K must give the same 1048576 bytes, and a number without suffix counts bytes. 4M
  // lies above the 3 MiB of zeros plus the wave, so the whole stream is decoded.
  for (const Case& c : {Case{"1M", 1 << 20}, Case{"1024K", 1 << 20}, Case{"5000", 5000},
                        Case{"4M", std::nullopt}, Case{"1G", std::nullopt}}) {
    const std::vector<cli::Json> lines = ScanLines({"--unlimited", "--deep", "--cap", c.cap, path});
    // Two lines either way: the capped stream or the find, then the summary.
    ASSERT_EQ(lines.size(), 2u) << c.cap;
    if (c.capped) {
      EXPECT_EQ(lines[0].at("stream"), LayersText({{5, "gzip", std::nullopt}})) << c.cap;
      EXPECT_EQ(lines[0].at("verdict"), "expansion capped") << c.cap;
      EXPECT_EQ(lines[0].at("decoded"), *c.capped) << c.cap;
      EXPECT_EQ(lines[1].at("count"), 0) << c.cap;
    } else {
      // The wave starts after the zeros, at decoded byte 3145728, in the stream that begins behind
      // 5 random bytes.
      EXPECT_EQ(lines[0].at("address"), AddressText({{5, "gzip", std::nullopt}}, 3 << 20)) << c.cap;
    }
  }
}

// gzip of 300 gzipped copies of 4 MiB of zeros: 1.2 GB from a few KB. The
// search ends at the total the file may decode to, each stream it ends or
// leaves unread on a line that names the bound and how to raise it.
TEST(CliDeepTest, ANestedBombEndsAtTheTotalWithLinesNamingIt) {
  TempDir dir;
  const auto make = testing::RunProgram(
      "/bin/sh", {"-c", "cd '" + dir.Path("") + "' && head -c 4M /dev/zero | gzip -c > leaf.gz" +
                            " && for i in $(seq 300); do cat leaf.gz; done | gzip -c > bomb.gz"});
  ASSERT_EQ(make.status, 0) << make.err;
  // 16M is 16777216 bytes, which four leaves of 4 MiB would fill by themselves. It decides the
  // bound only while 200 times the file's size is less, that is for a file below about 84 KB.
  const auto scan = RunCli({"scan", "--deep", "--total-cap", "16M", dir.Path("bomb.gz")});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const std::string bound =
      "the file's streams decoded 16777216 bytes, the most for its size (200 times it, at least "
      "--total-cap); see --total-cap\n";
  EXPECT_NE(scan.out.find("\tnot searched: " + bound), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("-\tstream 0/gzip\t"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("total capped: " + bound), std::string::npos) << scan.out;
  const auto jsonl =
      ScanLines({"--unlimited", "--deep", "--total-cap", "16M", dir.Path("bomb.gz")});
  ASSERT_FALSE(jsonl.empty());
  // Two streams are open when the total runs out, the outer gzip and the leaf being decoded in it,
  // and both end there. How many leaves are then left unread is not fixed, so that count has only
  // a lower limit.
  EXPECT_EQ(jsonl.back().at("streams").at("reasons").at("total capped"), 2);
  EXPECT_GE(jsonl.back().at("streams").at("reasons").at("total spent"), 1);
}

// A bomb as 42.zip is made: 16 MiB of zeros zipped, 16 copies of that
// zipped together, 16 of those zipped again. Each of the 256 innermost
// streams ends at the cap, and memory stays bounded however many there are.
TEST(CliDeepTest, ANestedZipBombEndsEachInnermostStreamAtTheCap) {
  TempDir dir;
  // seq 10 25 gives 16 names of equal length for each level. The path to the zeros is then a
  // b*.zip member, an a*.zip member and the member zeros, which makes three layers and 16 times 16
  // innermost streams.
  const auto make = testing::RunProgram(
      "/bin/sh",
      {"-c",
       "cd '" + dir.Path("") + "' && head -c 16M /dev/zero > zeros && zip -q -9 leaf.zip zeros" +
           " && for i in $(seq 10 25); do cp leaf.zip a$i.zip; done && zip -q -9 mid.zip a*.zip" +
           " && for i in $(seq 10 25); do cp mid.zip b$i.zip; done && zip -q -9 bomb.zip b*.zip"});
  ASSERT_EQ(make.status, 0) << make.err;
  // Run directly and not through ScanLines, because the peak memory of the process is checked at
  // the end. At 1 MiB each the 256 streams decode to 256 MiB, four times the 64 MiB allowed, so
  // their output cannot all be kept.
  const auto scan =
      RunCli({"scan", "--unlimited", "--jsonl", "--deep", "--cap", "1M", dir.Path("bomb.zip")});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const std::vector<cli::Json> lines = testing::JsonLines(scan.out);
  // 256 capped streams and the summary. The zips between decode whole and hold no find, so they
  // get no line.
  ASSERT_EQ(lines.size(), 16u * 16u + 1u);
  std::set<std::string> streams;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const cli::Json& line = lines[i];
    EXPECT_EQ(line.at("verdict"), "expansion capped") << line;
    EXPECT_EQ(line.at("decoded"), 1 << 20) << line;
    ASSERT_EQ(line.at("layers").size(), 3u) << line;
    EXPECT_EQ(line.at("layers").at(2).at("member"), "zeros") << line;
    // Collecting the addresses shows that the 256 lines name different streams, which the line
    // count alone would not.
    streams.insert(line.at("stream").get<std::string>());
  }
  EXPECT_EQ(streams.size(), 16u * 16u) << "each innermost stream once";
  EXPECT_EQ(lines.back().at("count"), 0);
  // Under AddressSanitizer most of the program's memory is the sanitizer's own.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LE(scan.peakKib, 64 * 1024) << "peak resident memory in KiB";
#endif
}

}  // namespace
}  // namespace tolvane
