#include "extract_chunk.h"

#include <cstdint>
#include <functional>

#include "atomic_file.h"
#include "errors.h"

namespace tolvane {
namespace {

/// offsetOf is asked once the source is open, so that a source that cannot
/// be opened is reported before a wave number that names no find.
std::int64_t Copy(ScanState& state, const std::string& sourceName,
                  const std::function<std::int64_t()>& offsetOf, LengthField lengthField,
                  const std::string& destName, bool (*stopped)()) {
  CheckedFile& source = state.SourceFile;
  CloseOnError sourceGuard(source);
  source.OpenExisting(sourceName);
  source.Seek(offsetOf());
  std::uint8_t tag[4];
  source.ReadExact(tag, sizeof tag);

  AtomicFile dest(destName, source);
  dest.File().WriteExact(tag, sizeof tag);
  std::uint8_t field[4];
  source.ReadExact(field, sizeof field);
  dest.File().WriteExact(field, sizeof field);

  const std::int64_t length = ChunkLength(field, lengthField);
  if (length < 0) throw ChunkLengthError();
  // Checked before the first body byte is written, so that a short source
  // fails at once; one that shrinks later fails in the copy.
  if (source.Size() - source.Position() < length) throw IoError(100);
  dest.File().CopyFrom(source, source.Position(), length, stopped);

  dest.Commit();
  source.Close();
  return 8 + length;
}

}  // namespace

std::int64_t ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                          const std::string& destName, bool (*stopped)()) {
  std::int64_t written = 0;
  WithMemoryError([&] {
    written = Copy(
        state, sourceName, [&] { return std::int64_t{state.Waves.WavePositions(waveNumber)}; },
        LengthField::Signed, destName, stopped);
  });
  return written;
}

std::int64_t ExtractChunkAt(ScanState& state, const std::string& sourceName, std::int64_t offset,
                            LengthField length, const std::string& destName, bool (*stopped)()) {
  std::int64_t written = 0;
  WithMemoryError([&] {
    written = Copy(
        state, sourceName, [offset] { return offset; }, length, destName, stopped);
  });
  return written;
}

}  // namespace tolvane
