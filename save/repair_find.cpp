#include "repair_find.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "base/byte_order.h"
#include "base/errors.h"
#include "engine/decoded_source.h"
#include "extract_chunk.h"
#include "finds/wave_codecs.h"

namespace tolvane {
namespace {

// A chunk may claim anything; this bounds the headers read on either side
// of the data.
constexpr int kMaxChunks = 64;
constexpr std::int64_t kMaxLength = 0xFFFFFFFF;

/// What tells a RIFF WAVE from an AIFF: the byte order of the lengths and
/// the names of the two chunks a repair needs.
struct Dialect {
  bool bigEndian;
  std::string_view formatTag;
  std::string_view dataTag;
  /// Bytes of the data chunk before the first frame: SSND's offset and
  /// block size fields.
  std::int64_t dataLead;
};

constexpr Dialect kWave{false, "fmt ", "data", 0};
constexpr Dialect kAiff{true, "COMM", "SSND", 8};

/// The lengths that writers which could not seek back leave in the header.
bool Believable(std::uint32_t length) {
  return length != 0 && length != 0xFFFFFFFF && length != 0x7FFFF000;
}

/// Four printable characters, and none of the forms that start a file of
/// their own: what follows a sound is then never taken into it.
bool IsSubChunkTag(std::string_view tag) {
  const bool printable =
      std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
  return printable && tag != "RIFF" && tag != "RIFX" && tag != "RF64" && tag != "BW64" &&
         tag != "FORM";
}

struct Chunk {
  std::string tag;
  std::int64_t start = 0;  // where its header starts
  std::uint32_t size = 0;

  std::int64_t Body() const { return start + 8; }
  /// Where the next chunk starts: after the pad byte of an odd body.
  std::int64_t Next() const { return Body() + size + (size & 1); }
};

/// How the format chunk counts the data: the bytes of one frame, and the
/// frame count a header holds ("fact", or COMM's), if any.
struct Framing {
  std::int64_t frameSize = 1;
  /// The wave's format, to count the frames of a block codec.
  std::optional<WaveFormat> wave;
  /// Where the frame count lies, and what it says.
  std::optional<std::int64_t> countAt;
  std::uint32_t count = 0;

  /// The frames that sound bytes (whole frames) hold, where the format says.
  std::optional<std::int64_t> FramesIn(std::int64_t sound) const {
    if (wave) return FramesHeld(*wave, sound);
    return sound / frameSize;
  }
};

class ChunkReader {
 public:
  ChunkReader(ByteSource& bytes, const Dialect& dialect) : bytes_(bytes), dialect_(dialect) {}

  std::uint32_t U32(const std::uint8_t* p) const { return dialect_.bigEndian ? Be32(p) : Le32(p); }

  /// The chunk whose header starts at pos; nullopt when it is not a whole
  /// header of a sub-chunk.
  std::optional<Chunk> At(std::int64_t pos) {
    std::array<std::uint8_t, 8> header{};
    if (bytes_.ReadAt(pos, header.data(), header.size()) < header.size()) return std::nullopt;
    Chunk chunk{std::string(reinterpret_cast<const char*>(header.data()), 4), pos,
                U32(header.data() + 4)};
    if (!IsSubChunkTag(chunk.tag)) return std::nullopt;
    return chunk;
  }

  /// The first count bytes of a chunk's body (fewer where it ends first).
  std::vector<std::uint8_t> Body(const Chunk& chunk, std::size_t count) {
    std::vector<std::uint8_t> body(std::min<std::size_t>(count, chunk.size));
    body.resize(bytes_.ReadAt(chunk.Body(), body.data(), body.size()));
    return body;
  }

 private:
  ByteSource& bytes_;
  const Dialect& dialect_;
};

/// Bytes per frame of uncompressed AIFF/AIFC sound, nullopt for a
/// compression whose frames are not of one size.
std::optional<std::int64_t> AiffSampleBytes(const std::vector<std::uint8_t>& comm, bool aifc) {
  const std::int64_t bits = Be16(comm.data() + 6);
  if (!aifc || comm.size() < 22) return (bits + 7) / 8;
  const std::string_view kind(reinterpret_cast<const char*>(comm.data() + 18), 4);
  for (const std::string_view plain : {"NONE", "twos", "sowt", "raw ", "in24", "in32", "fl32",
                                       "FL32", "fl64", "FL64", "42ni", "23ni"}) {
    if (kind == plain) return (bits + 7) / 8;
  }
  for (const std::string_view law : {"ulaw", "ULAW", "alaw", "ALAW"}) {
    if (kind == law) return 1;
  }
  return std::nullopt;
}

/// The framing the chunks before the data give.
Framing FramingOf(ChunkReader& reader, const std::vector<Chunk>& before, const Dialect& dialect,
                  bool aifc) {
  const auto find = [&](std::string_view tag) {
    return std::find_if(before.begin(), before.end(), [&](const Chunk& c) { return c.tag == tag; });
  };
  const auto formatChunk = find(dialect.formatTag);
  if (formatChunk == before.end()) throw UnrepairableError("kein Formatchunk vor den Daten");
  Framing framing;
  if (dialect.bigEndian) {
    const std::vector<std::uint8_t> comm = reader.Body(*formatChunk, 22);
    if (comm.size() < 18) throw UnrepairableError("Formatchunk zu kurz");
    const std::optional<std::int64_t> sampleBytes = AiffSampleBytes(comm, aifc);
    if (!sampleBytes) return framing;
    framing.frameSize = std::max<std::int64_t>(1, Be16(comm.data()) * *sampleBytes);
    framing.countAt = formatChunk->Body() + 2;
    framing.count = Be32(comm.data() + 2);
    return framing;
  }
  const std::vector<std::uint8_t> fmt = reader.Body(*formatChunk, kFmtParsed);
  framing.wave = ParseFmt(fmt.data(), fmt.size());
  if (!framing.wave) throw UnrepairableError("Formatchunk zu kurz");
  framing.frameSize = std::max<std::int64_t>(1, framing.wave->blockAlign);
  // Frames of one size are counted from the data; readers ignore "fact" then.
  const auto fact = find("fact");
  if (fact == before.end() || IsFixedFrameCodec(*framing.wave)) return framing;
  const std::vector<std::uint8_t> count = reader.Body(*fact, 4);
  if (count.size() < 4) return framing;
  framing.countAt = fact->Body();
  framing.count = Le32(count.data());
  return framing;
}

/// The frame count of the repaired data: a believable count that the data
/// holds is kept (a codec's last block may be padded), any other count
/// becomes what the data holds.
std::uint32_t CountAfter(const Framing& framing, std::int64_t sound) {
  const std::optional<std::int64_t> held = framing.FramesIn(sound);
  if (!framing.countAt || !held) return framing.count;
  const std::int64_t count =
      Believable(framing.count) ? std::min<std::int64_t>(framing.count, *held) : *held;
  return static_cast<std::uint32_t>(count);
}

/// Appends the pieces of a kept chunk: copied as it is but for the frame
/// count, with a zero pad byte after an odd body.
void AddChunk(std::vector<RepairPiece>& pieces, const Chunk& chunk,
              const std::optional<std::int64_t>& at, std::uint32_t countAfter, bool bigEndian) {
  const std::int64_t end = chunk.Body() + chunk.size;
  if (at && *at >= chunk.Body() && *at + 4 <= end) {
    std::vector<std::uint8_t> count(4);
    Put32(count.data(), countAfter, bigEndian);
    pieces.push_back({{}, chunk.start, *at - chunk.start});
    pieces.push_back({std::move(count)});
    pieces.push_back({{}, *at + 4, end - *at - 4});
  } else {
    pieces.push_back({{}, chunk.start, end - chunk.start});
  }
  if (chunk.size & 1) pieces.push_back({{0}});
}

}  // namespace

RepairPlan PlanRepair(ByteSource& bytes, std::int64_t offset) {
  std::array<std::uint8_t, 12> header{};
  if (offset < 0 || bytes.ReadAt(offset, header.data(), header.size()) < header.size()) {
    throw UnrepairableError("Kopf abgeschnitten");
  }
  const std::string_view riff(reinterpret_cast<const char*>(header.data()), 4);
  const std::string_view form(reinterpret_cast<const char*>(header.data() + 8), 4);
  const bool aifc = form == "AIFC";
  const Dialect* dialect = nullptr;
  if (riff == "RIFF" && form == "WAVE") dialect = &kWave;
  if (riff == "FORM" && (form == "AIFF" || aifc)) dialect = &kAiff;
  if (dialect == nullptr) throw UnrepairableError("weder RIFF WAVE noch AIFF");
  ChunkReader reader(bytes, *dialect);

  const std::int64_t end = bytes.Size();
  const std::uint32_t length = reader.U32(header.data() + 4);
  const std::int64_t claimedEnd = offset + 8 + std::int64_t{length};
  const bool formTrusted = Believable(length) && length >= 4 && claimedEnd <= end;

  std::vector<Chunk> before;
  std::optional<Chunk> data;
  std::int64_t pos = offset + 12;
  for (int n = 0; n < kMaxChunks && !data; ++n) {
    std::optional<Chunk> chunk = reader.At(pos);
    if (!chunk) break;
    if (chunk->tag == dialect->dataTag) {
      data = chunk;
    } else if (chunk->Body() + chunk->size <= end) {
      before.push_back(*chunk);
      pos = chunk->Next();
    } else {
      break;
    }
  }
  if (!data) throw UnrepairableError("kein Datenchunk");

  // Data of an unbelievable length runs as far as the bytes there go: to
  // the RIFF/FORM end where that length is believable and lies past it.
  const std::int64_t dataBody = data->Body();
  const bool dataTrusted = Believable(data->size) && dataBody + data->size <= end;
  // The 32-bit RIFF/FORM length must hold the headers, the data and its pad byte.
  const std::int64_t room =
      std::min((formTrusted && claimedEnd > dataBody ? claimedEnd : end) - dataBody,
               kMaxLength - 1 - (dataBody - offset - 8));
  const std::int64_t held = dataTrusted ? std::int64_t{data->size} : room;
  if (held < dialect->dataLead) throw UnrepairableError("Datenchunk ohne Kopf");
  const Framing framing = FramingOf(reader, before, *dialect, aifc);
  std::int64_t sound = held - dialect->dataLead;
  // A length that is kept stays as it is (sox writes GSM data with an odd
  // byte after the last block, and readers take it); only a length made up
  // from the bytes there ends at the last whole frame.
  if (!dataTrusted) sound -= sound % framing.frameSize;
  const std::int64_t dataAfter = dialect->dataLead + sound;
  const std::uint32_t countAfter = CountAfter(framing, sound);

  // After data of a kept length: the whole chunks up to the first that is not.
  std::vector<Chunk> after;
  bool cutAfter = false;
  if (dataTrusted) {
    const std::int64_t dataEnd = dataBody + data->size;
    const std::int64_t limit = formTrusted && claimedEnd >= dataEnd ? claimedEnd : end;
    pos = data->Next();
    for (int n = 0; n < kMaxChunks && pos + 8 <= limit; ++n) {
      const std::optional<Chunk> chunk = reader.At(pos);
      if (!chunk) break;
      if (chunk->Body() + chunk->size > limit) {
        cutAfter = true;
        break;
      }
      after.push_back(*chunk);
      pos = chunk->Next();
    }
  }

  RepairPlan plan;
  RepairSizes& sizes = plan.sizes;
  sizes.sizeBefore = 8 + std::int64_t{length};
  sizes.dataBefore = data->size;
  const bool unchanged = formTrusted && dataTrusted && !cutAfter && countAfter == framing.count &&
                         claimedEnd >= dataBody + data->size;
  if (unchanged) {
    sizes.sizeAfter = sizes.sizeBefore;
    sizes.dataAfter = sizes.dataBefore;
    plan.pieces.push_back({{}, offset, sizes.sizeBefore});
    return plan;
  }

  std::vector<RepairPiece>& pieces = plan.pieces;
  pieces.push_back({{header.begin(), header.end()}});
  const auto add = [&](const Chunk& chunk) {
    AddChunk(pieces, chunk, framing.countAt, countAfter, dialect->bigEndian);
  };
  std::for_each(before.begin(), before.end(), add);
  std::vector<std::uint8_t> dataHeader(dialect->dataTag.begin(), dialect->dataTag.end());
  dataHeader.resize(8);
  Put32(dataHeader.data() + 4, static_cast<std::uint32_t>(dataAfter), dialect->bigEndian);
  pieces.push_back({std::move(dataHeader)});
  pieces.push_back({{}, dataBody, dataAfter});
  if (dataAfter & 1) pieces.push_back({{0}});
  std::for_each(after.begin(), after.end(), add);

  std::int64_t total = 0;
  for (const RepairPiece& piece : pieces) {
    total += piece.bytes.empty() ? piece.count : static_cast<std::int64_t>(piece.bytes.size());
  }
  if (total - 8 > kMaxLength) throw UnrepairableError("zu lang für eine 32-Bit-Länge");
  Put32(pieces.front().bytes.data() + 4, static_cast<std::uint32_t>(total - 8), dialect->bigEndian);
  sizes.sizeAfter = total;
  sizes.dataAfter = dataAfter;
  sizes.repaired = true;
  return plan;
}

RepairSizes SaveRepaired(CheckedFile& source, std::int64_t offset, const Destination& destName,
                         AtomicFile::Overwrite overwrite, const std::atomic<bool>* stop) {
  if (offset < 0) throw IoError(131);
  const std::unique_ptr<ByteSource> bytes = FileOrigin(source, source.Size()).NewReader();
  const RepairPlan plan = PlanRepair(*bytes, offset);
  AtomicFile dest(destName, source, overwrite);
  for (const RepairPiece& piece : plan.pieces) {
    if (piece.bytes.empty()) {
      dest.File().CopyFrom(source, piece.from, piece.count, stop);
    } else {
      dest.File().WriteExact(piece.bytes.data(), piece.bytes.size());
    }
  }
  dest.Commit();
  return plan.sizes;
}

RepairSizes ExtractRepairedAt(ScanState& state, const std::string& sourceName, std::int64_t offset,
                              const Destination& destName, const std::atomic<bool>* stop) {
  RepairSizes sizes;
  ExtractWith(
      state, sourceName, [offset] { return offset; },
      [&](CheckedFile& source, std::int64_t at) {
        sizes = SaveRepaired(source, at, destName, AtomicFile::Overwrite::Yes, stop);
      });
  return sizes;
}

}  // namespace tolvane
