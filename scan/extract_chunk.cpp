#include "extract_chunk.h"

#include <sys/stat.h>

#include <cstdint>

#include "errors.h"

namespace tolvane {
namespace {

std::int32_t LittleEndian32(const std::uint8_t (&bytes)[4]) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

/// Creating destName would empty the source before its chunk is read when
/// both name one file (saving over the searched file, playing a chunk of
/// "temp.wav" itself), so that is refused up front.
void RefuseSameFile(const CheckedFile& source, const std::string& destName) {
  struct stat dest {};
  if (::stat(destName.c_str(), &dest) == 0 && source.IsSameFileAs(dest)) throw SameFileError();
}

}  // namespace

void ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                  const std::string& destName) {
  CheckedFile& source = state.SourceFile;
  CloseOnError sourceGuard(source);
  source.OpenExisting(sourceName);
  const std::int32_t offset = state.Waves.WavePositions(waveNumber);
  source.Seek(offset);
  std::uint8_t tag[4];
  source.ReadExact(tag, sizeof tag);

  RefuseSameFile(source, destName);
  CheckedFile dest;
  dest.Create(destName);
  dest.WriteExact(tag, sizeof tag);
  std::uint8_t field[4];
  source.ReadExact(field, sizeof field);
  dest.WriteExact(field, sizeof field);

  const std::int32_t length = LittleEndian32(field);
  if (length < 0) throw ChunkLengthError();
  // Checked before the first body byte is written, so a short source leaves
  // exactly the 8 header bytes, as a single read of the whole body would.
  if (source.Size() - source.Position() < length) throw IoError(100);
  dest.CopyFrom(source, source.Position(), length);

  dest.Close();
  source.Close();
}

}  // namespace tolvane
