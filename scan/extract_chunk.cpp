#include "extract_chunk.h"

#include <cstdint>

#include "errors.h"

namespace tolvane {
namespace {

std::int32_t LittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::int64_t Copy(ScanState& state, const std::string& sourceName, int waveNumber,
          const std::string& destName, bool (*stopped)()) {
  CheckedFile& source = state.SourceFile;
  CloseOnError sourceGuard(source);
  source.OpenExisting(sourceName);
  const std::int64_t written = CopyChunk(source, state.Waves.WavePositions(waveNumber), destName,
                                         AtomicFile::Overwrite::Yes, stopped);
  source.Close();
  return written;
}

}  // namespace

std::int64_t CopyChunk(CheckedFile& source, std::int64_t offset, const std::string& destName,
                       AtomicFile::Overwrite overwrite, bool (*stopped)()) {
  source.Seek(offset);
  std::uint8_t header[8];  // the tag and the length field
  source.ReadExact(header, sizeof header);

  AtomicFile dest(destName, source, overwrite);
  dest.File().WriteExact(header, sizeof header);
  const std::int32_t length = LittleEndian32(header + 4);
  if (length < 0) throw ChunkLengthError();
  // Checked before the first body byte is written, so that a short source
  // fails at once; one that shrinks later fails in the copy.
  if (source.Size() - source.Position() < length) throw IoError(100);
  dest.File().CopyFrom(source, source.Position(), length, stopped);

  dest.Commit();
  return std::int64_t{8} + length;
}

std::int64_t ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                          const std::string& destName, bool (*stopped)()) {
  std::int64_t written = 0;
  WithMemoryError([&] { written = Copy(state, sourceName, waveNumber, destName, stopped); });
  return written;
}

}  // namespace tolvane
