#include "extract_chunk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "errors.h"

namespace tolvane {
namespace {

/// Opens the source, runs copy over it and closes it; copy asks for the
/// find's place once the source is open, so that a source that cannot be
/// opened is reported before a wave number that names no find.
std::int64_t Copy(ScanState& state, const std::string& sourceName,
                  const std::function<std::int64_t(CheckedFile& source)>& copy) {
  std::int64_t written = 0;
  WithMemoryError([&] {
    CheckedFile& source = state.SourceFile;
    CloseOnError sourceGuard(source);
    source.OpenExisting(sourceName);
    written = copy(source);
    source.Close();
  });
  return written;
}

}  // namespace

std::int64_t CopyChunk(CheckedFile& source, std::int64_t offset, LengthField lengthField,
                       const std::string& destName, AtomicFile::Overwrite overwrite,
                       const std::atomic<bool>* stop) {
  if (offset < 0) throw IoError(131);
  std::uint8_t header[8];  // the tag and the length field
  source.ReadExactAt(header, sizeof header, offset);

  AtomicFile dest(destName, source, overwrite);
  dest.File().WriteExact(header, sizeof header);
  std::uint8_t field[4];
  std::memcpy(field, header + 4, sizeof field);
  const std::int64_t length = ChunkLength(field, lengthField);
  if (length < 0) throw ChunkLengthError();
  // Checked before the first body byte is written, so that a short source
  // fails at once; one that shrinks later fails in the copy.
  const std::int64_t body = offset + static_cast<std::int64_t>(sizeof header);
  if (source.Size() - body < length) throw IoError(100);
  dest.File().CopyFrom(source, body, length, stop);

  dest.Commit();
  return std::int64_t{8} + length;
}

std::int64_t CopySound(CheckedFile& source, std::int64_t offset, std::int64_t size,
                       const std::string& destName, AtomicFile::Overwrite overwrite,
                       const std::atomic<bool>* stop) {
  if (offset < 0) throw IoError(131);
  const std::int64_t there = std::clamp<std::int64_t>(source.Size() - offset, 0, size);
  if (there == 0) throw IoError(100);
  AtomicFile dest(destName, source, overwrite);
  dest.File().CopyFrom(source, offset, there, stop);
  dest.Commit();
  return there;
}

std::int64_t CopyFind(CheckedFile& source, const FindPlace& place, LengthField length,
                      const std::string& destName, AtomicFile::Overwrite overwrite,
                      const std::atomic<bool>* stop) {
  return place.sound ? CopySound(source, place.offset, place.sound->size, destName, overwrite, stop)
                     : CopyChunk(source, place.offset, length, destName, overwrite, stop);
}

std::int64_t ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                          const std::string& destName, const std::atomic<bool>* stop) {
  return Copy(state, sourceName, [&](CheckedFile& source) {
    return CopyChunk(source, state.Waves.WavePositions(waveNumber), LengthField::Signed, destName,
                     AtomicFile::Overwrite::Yes, stop);
  });
}

std::int64_t ExtractChunkAt(ScanState& state, const std::string& sourceName,
                            const FindPlace& place, LengthField length,
                            const std::string& destName, const std::atomic<bool>* stop) {
  return Copy(state, sourceName, [&](CheckedFile& source) {
    return CopyFind(source, place, length, destName, AtomicFile::Overwrite::Yes, stop);
  });
}

}  // namespace tolvane
