/*
 * Describes the RIFF chunk at an offset: its size, form, format, frames, title and a verdict, with
 * notes on what is odd. Describe() reads the 12-byte header, has WalkWave() step through a wave's
 * sub-chunks, then SetFrames() work out its length and Judge() pick the verdict. Sizes claimed are
 * kept apart from the bytes the file holds, so a damaged find still gets the details that could be
 * read.
 */
#include "find_details.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/byte_order.h"
#include "find_nesting.h"
#include "wave_codecs.h"

namespace tolvane {
namespace {

// A chunk may claim anything; these bound the reads spent on one find.
constexpr int kMaxSubChunks = 64;
constexpr int kMaxInfoEntries = 32;
constexpr std::size_t kMaxTitle = 256;

std::string Tag(const std::uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

}  // namespace

/// What a walk over a WAVE's sub-chunks met.
struct FindDescriber::Walk {
  std::optional<WaveFormat> format;
  std::optional<std::uint32_t> factFrames;
  std::optional<std::int64_t> dataSize;
  std::optional<std::string> title;
  bool overrun = false;   // a sub-chunk runs past the RIFF chunk's end
  bool shortFmt = false;  // a "fmt " chunk too short to hold a format
};

FindDescriber::FindDescriber(const std::string& fileName,
                             const std::optional<FileIdentity>& searched)
    : file_(std::make_shared<WindowReader>(fileName, searched)) {}

/// The INAM entry of a LIST/INFO chunk whose entries lie in [pos, end).
std::optional<std::string> FindDescriber::InfoTitle(std::int64_t pos, std::int64_t end) {
  // An entry needs its whole 8-byte header before end; running out of entries, bytes or the limit
  // gives no title.
  for (int entry = 0; entry < kMaxInfoEntries && pos + 8 <= end; ++entry) {
    std::array<std::uint8_t, 8> header{};
    if (file_->ReadAt(pos, header.data(), 8) < 8) return std::nullopt;
    const std::uint32_t size = Le32(header.data() + 4);
    if (Tag(header.data()) == "INAM") {
      std::string title(std::min<std::size_t>(size, kMaxTitle), '\0');
      // Cut to the bytes read, then at the first zero byte. Without one, find() gives npos, the
      // largest size, and the minimum keeps the whole text.
      title.resize(file_->ReadAt(pos + 8, title.data(), title.size()));
      title.resize(std::min(title.size(), title.find('\0')));
      return title;
    }
    // Entries are padded to an even size, which the size field leaves out: size 5 moves pos by 8 +
    // 5 + 1 = 14.
    pos += 8 + static_cast<std::int64_t>(size) + (size & 1);
  }
  return std::nullopt;
}

/// Walks the sub-chunks of the WAVE whose body (after "WAVE") is [pos, end),
/// reading only what lies before the end of the file.
FindDescriber::Walk FindDescriber::WalkWave(std::int64_t pos, std::int64_t end,
                                            std::vector<std::string>& notes) {
  Walk found;
  // Reading stops at the file's end, but overruns are measured against end, the RIFF chunk's own,
  // so a file merely cut short is not taken for a bad length.
  const std::int64_t walkEnd = std::min(end, file_->Size());
  int count = 0;
  for (; count < kMaxSubChunks && pos + 8 <= walkEnd; ++count) {
    std::array<std::uint8_t, 8> header{};
    if (file_->ReadAt(pos, header.data(), 8) < 8) break;
    const std::string tag = Tag(header.data());
    const std::uint32_t size = Le32(header.data() + 4);
    const std::int64_t body = pos + 8;
    if (body + size > end) {
      // The chunk that overruns is still looked at below; the walk ends after it, since its size
      // cannot place the next header.
      found.overrun = true;
      notes.push_back("sub-chunk \"" + tag + "\" claims " + std::to_string(body + size - end) +
                      " bytes more than the RIFF chunk holds");
    }
    // The first usable chunk of each kind counts. A "fmt " too short leaves format empty, so a
    // later one is tried too, and shortFmt tells of the last tried.
    if (tag == "fmt " && !found.format) {
      std::array<std::uint8_t, kFmtParsed> fmt{};
      const std::size_t got =
          file_->ReadAt(body, fmt.data(), std::min<std::size_t>(size, kFmtParsed));
      found.format = ParseFmt(fmt.data(), got);
      found.shortFmt = !found.format;
    } else if (tag == "fact" && size >= 4 && !found.factFrames) {
      std::array<std::uint8_t, 4> frames{};
      if (file_->ReadAt(body, frames.data(), 4) == 4) found.factFrames = Le32(frames.data());
    } else if (tag == "data" && !found.dataSize) {
      found.dataSize = size;
    } else if (tag == "LIST" && size >= 4 && !found.title) {
      std::array<std::uint8_t, 4> type{};
      if (file_->ReadAt(body, type.data(), 4) == 4 && Tag(type.data()) == "INFO") {
        // The entries start after the 4-byte type; a list that claims too much is cut at walkEnd.
        found.title = InfoTitle(body + 4, std::min(body + size, walkEnd));
      }
    }
    if (found.overrun) break;
    pos = body + size + (size & 1);
  }
  if (count == kMaxSubChunks) {
    notes.push_back("more than " + std::to_string(kMaxSubChunks) +
                    " sub-chunks: the rest were not read");
  }
  return found;
}

namespace {

/// Frames from the data size where every frame has the same size; for a
/// block codec the fewer of what "fact" says and what the whole blocks hold.
void SetFrames(FindDetails& details, const std::optional<std::uint32_t>& factFrames) {
  const WaveFormat& format = *details.format;
  const std::optional<std::int64_t> held = FramesHeld(format, *details.dataSize);
  if (IsFixedFrameCodec(format)) {
    details.frames = held;
  } else if (factFrames && held) {
    // With 1000 frames in "fact", 1010 in the blocks and 505 to a block, frames is 1000 and the
    // gap of 10 brings no note; with 500 in "fact" the gap of 510 does.
    details.frames = std::min<std::int64_t>(*factFrames, *held);
    // Up to a block's worth of padding after the last frame is normal.
    if (*factFrames > *held || *held - *factFrames >= *FramesPerBlock(format)) {
      details.notes.push_back("\"fact\" says " + std::to_string(*factFrames) +
                              " frames, the data's whole blocks hold " + std::to_string(*held));
    }
  } else if (factFrames) {
    details.frames = *factFrames;
  } else if (held) {
    details.frames = held;
    details.notes.emplace_back(
        "no \"fact\" chunk: the frames are what the data's whole blocks hold");
  } else {
    details.notes.emplace_back("compressed without a \"fact\" chunk: the frame count is unknown");
  }
  // A rate of 0 leaves seconds unset instead of dividing by it.
  if (details.frames && format.rate > 0) {
    details.seconds = static_cast<double>(*details.frames) / format.rate;
  }
}

/// The worst that applies, in the order of Verdict.
Verdict Judge(const FindDetails& details, bool overrun, bool lengthBad) {
  // The order matters where several apply: a wave cut off by the file's end before its "data"
  // chunk is Truncated, not NoData, and one with an overrunning sub-chunk is BadLength even if it
  // is cut off too.
  if (lengthBad || overrun) return Verdict::BadLength;
  if (details.form != "WAVE") return Verdict::NotWave;
  if (details.pastEnd > 0) return Verdict::Truncated;
  if (!details.format) return Verdict::NoFmt;
  if (!details.dataSize) return Verdict::NoData;
  return Verdict::Ok;
}

}  // namespace

FindDetails FindDescriber::Describe(std::int64_t offset) {
  FindDetails details;
  details.offset = offset;
  std::array<std::uint8_t, 12> header{};
  const std::size_t got = file_->ReadAt(offset, header.data(), header.size());
  if (got < 8) {
    // size is not set yet, so End() counts just the 8 header bytes: with 5 bytes left in the file,
    // pastEnd is 3.
    details.pastEnd = details.End() - file_->Size();
    details.verdict = Verdict::BadLength;
    details.notes.emplace_back("the length field is cut off by the end of the file");
    return details;
  }
  // Read as signed: 0xFFFFFFFF becomes -1 and size 7, which End() raises to 8.
  const auto length = static_cast<std::int32_t>(Le32(header.data() + 4));
  details.size = 8 + static_cast<std::int64_t>(length);
  if (got == 12) details.form = Tag(header.data() + 8);
  const std::int64_t end = details.End();
  details.pastEnd = std::max<std::int64_t>(0, end - file_->Size());
  const bool lengthBad = length < 4;
  if (lengthBad) {
    details.notes.push_back("length field " + std::to_string(length) +
                            (length < 0 ? ": negative" : ": too small to hold a form type"));
  }
  if (details.pastEnd > 0) {
    details.notes.push_back("runs " + std::to_string(details.pastEnd) +
                            " bytes past the end of the file");
  }
  // Stays empty for a find that is not walked, so Judge() sees no overrun.
  Walk chunks;
  if (details.form == "WAVE" && !lengthBad) {
    chunks = WalkWave(offset + 12, end, details.notes);
    details.format = chunks.format;
    details.dataSize = chunks.dataSize;
    details.title = chunks.title;
    const std::string where = details.pastEnd > 0 ? " before the end of the file" : "";
    if (chunks.shortFmt) {
      details.notes.emplace_back("the \"fmt \" chunk is too short");
    } else if (!details.format) {
      details.notes.push_back("no \"fmt \" chunk" + where);
    }
    if (!details.dataSize) details.notes.push_back("no \"data\" chunk" + where);
    if (details.format && details.dataSize) SetFrames(details, chunks.factFrames);
  } else if (!details.form.empty() && details.form != "WAVE") {
    details.notes.push_back("form \"" + details.form + "\", not a wave");
  }
  details.verdict = Judge(details, chunks.overrun, lengthBad);
  return details;
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      return "ok";
    case Verdict::BadLength:
      return "bad-length";
    case Verdict::NotWave:
      return "not-wave";
    case Verdict::Truncated:
      return "truncated";
    case Verdict::NoFmt:
      return "no-fmt";
    case Verdict::NoData:
      return "no-data";
    case Verdict::Undecodable:
      return "undecodable";
  }
  return "?";
}

std::int64_t FindDetails::End() const {
  // Never before the end of the 8-byte header, whatever the length field says, so a find's range
  // is neither empty nor reversed.
  return offset + std::max<std::int64_t>(size.value_or(8), 8);
}

std::vector<FindDetails> DescribeFinds(const std::string& fileName,
                                       const std::vector<std::int64_t>& offsets) {
  FindDescriber file(fileName);
  return DescribeFinds(file, offsets);
}

std::vector<FindDetails> DescribeFinds(FindDescriber& file,
                                       const std::vector<std::int64_t>& offsets) {
  std::vector<FindDetails> finds;
  finds.reserve(offsets.size());
  for (const std::int64_t offset : offsets) finds.push_back(file.Describe(offset));
  // Runs after the loop because it works on the whole list, not on one find.
  SetNesting(finds);
  return finds;
}

}  // namespace tolvane
