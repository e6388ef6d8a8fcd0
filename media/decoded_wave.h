// A sound of any format saved as a plain wave, decoded by the media layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "finds/find_writer.h"
#include "io/checked_file.h"
#include "io/window_reader.h"

namespace tolvane {

/// Decodes the sound at [offset, offset + size) of file (the searched file
/// or a stream's decoded bytes; clipped to its end), of any format the decoder reads, and writes it
/// to dest (at its current end) as a RIFF WAVE file: 16-bit PCM for integer sources of 16 bits or
/// fewer and for lossy codecs, 24- and 32-bit PCM and 32- and 64-bit float kept as they are. The
/// sound is decoded twice, once to count its frames for the header that comes first, once to write
/// them. Returns the bytes written. Raises MediaError when the sound cannot be decoded or its wave
/// would pass 4 GiB, IoError when dest cannot be written, Interrupted once stop (read between
/// blocks) is set.
std::int64_t WriteDecodedWave(const std::shared_ptr<ByteSource>& file, std::int64_t offset,
                              std::int64_t size, CheckedFile& dest, const std::atomic<bool>* stop);

/// Saves finds decoded into plain waves, as WriteDecodedWave writes them:
/// SaveFinds' and WriteFind's writer for --as-wav.
class DecodedWaves final : public FindWriter {
 public:
  /// Opens sourceName, the searched file, for the decoder (IoError when it
  /// cannot).
  explicit DecodedWaves(const std::string& sourceName);

  std::string_view Extension() const override { return ".wav"; }
  /// A find the decoder cannot read raises UndecodableError with its reason.
  std::int64_t Write(const FindPlace& place, ByteSource* inside, CheckedFile& dest,
                     const std::atomic<bool>* stop) override;

 private:
  std::shared_ptr<WindowReader> file_;
};

}  // namespace tolvane
