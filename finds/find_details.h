// What a find is: read from the searched file's chunk headers only, with
// bounded work per find whatever the chunk claims.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/window_reader.h"

namespace tolvane {

/// One word for what a find is, the first of these that applies.
enum class Verdict {
  Ok,
  BadLength,   ///< length 0, negative, too small for its form, or smaller than its sub-chunks
  NotWave,     ///< a RIFF chunk of another form ("AVI ", "WEBP", ...)
  Truncated,   ///< the chunk runs past the end of the file
  NoFmt,       ///< a WAVE without a usable "fmt " chunk
  NoData,      ///< a WAVE without a "data" chunk
  Undecodable  ///< the headers look right, but the media layer cannot decode it
};

/// "ok", "bad-length", "not-wave", "truncated", "no-fmt", "no-data", "undecodable".
const char* VerdictName(Verdict verdict);

/// The "fmt " chunk of a wave.
struct WaveFormat {
  std::uint16_t codec = 0;  ///< the format tag; 0xFFFE is extensible
  /// For extensible: the format tag inside the sub-format GUID.
  std::optional<std::uint16_t> subFormat;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::uint16_t blockAlign = 0;
  /// A block codec's samples per block, from the "fmt " extension.
  std::optional<std::uint16_t> samplesPerBlock;
};

struct FindDetails {
  std::int64_t offset = 0;
  /// 8 + the signed length field; below 8 for a negative length. nullopt
  /// when the length field itself lies past the end of the file.
  std::optional<std::int64_t> size;
  /// The 4 bytes after the length field, as they are; empty when cut off.
  std::string form;
  /// Bytes the chunk claims beyond the end of the file; 0 when it fits.
  std::int64_t pastEnd = 0;
  std::optional<WaveFormat> format;
  std::optional<std::int64_t> dataSize;  ///< the "data" chunk's length field
  std::optional<std::int64_t> frames;
  std::optional<double> seconds;
  std::optional<std::string> title;  ///< LIST/INFO INAM, up to its first NUL
  /// Wave number of the innermost find whose extent holds this one.
  std::optional<int> inside;
  /// Wave numbers of the finds whose innermost container this one is.
  std::vector<int> contains;
  /// Set by the media layer (CheckPlayable); nullopt until then.
  std::optional<bool> playable;
  Verdict verdict = Verdict::Ok;
  /// Every oddity found, in words for a person; the verdict names the worst.
  std::vector<std::string> notes;

  /// One past the last byte the chunk claims, at least offset + 8.
  std::int64_t End() const;
};

/// Reads finds' headers from one searched file, kept open for the
/// object's lifetime.
class FindDescriber {
 public:
  /// Opens fileName; raises IoError when it cannot, and with searched
  /// ChangedError when it is no longer that file (WindowReader).
  explicit FindDescriber(const std::string& fileName,
                         const std::optional<FileIdentity>& searched = std::nullopt);
  /// The find at offset, without nesting and playability. A bounded number
  /// of small reads whatever the chunk claims; raises IoError only when a
  /// read fails, never for what the bytes say.
  FindDetails Describe(std::int64_t offset);
  /// The open file and its window, for readers that share both: libsndfile
  /// then reads a find's header from the window the describer filled.
  const std::shared_ptr<WindowReader>& File() const { return file_; }

 private:
  struct Walk;
  Walk WalkWave(std::int64_t pos, std::int64_t end, std::vector<std::string>& notes);
  std::optional<std::string> InfoTitle(std::int64_t pos, std::int64_t end);

  std::shared_ptr<WindowReader> file_;
};

/// Describes the finds at these offsets (wave number n at offsets[n - 1]) in
/// the describer's file, nesting included. Raises IoError only when it
/// cannot be read, never for what the bytes claim. Each find costs a
/// bounded number of small reads: the chunk's body is never read.
std::vector<FindDetails> DescribeFinds(FindDescriber& file,
                                       const std::vector<std::int64_t>& offsets);
/// The same of fileName, opened once (IoError when it cannot be).
std::vector<FindDetails> DescribeFinds(const std::string& fileName,
                                       const std::vector<std::int64_t>& offsets);

}  // namespace tolvane
