#include "extract_chunk.h"

#include <cstdint>

#include "atomic_file.h"
#include "errors.h"

namespace tolvane {
namespace {

std::int32_t LittleEndian32(const std::uint8_t (&bytes)[4]) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::int64_t Copy(ScanState& state, const std::string& sourceName, int waveNumber,
          const std::string& destName, bool (*stopped)()) {
  CheckedFile& source = state.SourceFile;
  CloseOnError sourceGuard(source);
  source.OpenExisting(sourceName);
  const std::int32_t offset = state.Waves.WavePositions(waveNumber);
  source.Seek(offset);
  std::uint8_t tag[4];
  source.ReadExact(tag, sizeof tag);

  AtomicFile dest(destName, source);
  dest.File().WriteExact(tag, sizeof tag);
  std::uint8_t field[4];
  source.ReadExact(field, sizeof field);
  dest.File().WriteExact(field, sizeof field);

  const std::int32_t length = LittleEndian32(field);
  if (length < 0) throw ChunkLengthError();
  // Checked before the first body byte is written, so that a short source
  // fails at once; one that shrinks later fails in the copy.
  if (source.Size() - source.Position() < length) throw IoError(100);
  dest.File().CopyFrom(source, source.Position(), length, stopped);

  dest.Commit();
  source.Close();
  return 8 + static_cast<std::int64_t>(length);
}

}  // namespace

std::int64_t ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                          const std::string& destName, bool (*stopped)()) {
  std::int64_t written = 0;
  WithMemoryError([&] { written = Copy(state, sourceName, waveNumber, destName, stopped); });
  return written;
}

}  // namespace tolvane
