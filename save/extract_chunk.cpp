/*
 * Copies a find out of an open source into a destination of its own. ExtractWith() opens and
 * closes the source around a callback, and the callbacks leave the copying to CopyChunk(),
 * CopySound() or, for bytes decoded from streams, CopySoundFrom(). Each copy writes into an
 * AtomicFile and calls Commit() only after its last write, so an exception on the way leaves it
 * uncommitted.
 */
#include "extract_chunk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "engine/layered_source.h"
#include "engine/search.h"
#include "sample_wave.h"

namespace tolvane {

void ExtractWith(ScanState& state, const std::string& sourceName,
                 const std::function<std::int64_t()>& offsetOf,
                 const std::function<void(CheckedFile& source, std::int64_t offset)>& save) {
  WithMemoryError([&] {
    CheckedFile& source = state.SourceFile;
    // Stands before the reopen so that it covers a throw from there, from offsetOf or from save;
    // on success the Close() below ends the use of the source.
    CloseOnError sourceGuard(source);
    ReopenSearched(state, sourceName);
    save(source, offsetOf());
    source.Close();
  });
}

std::int64_t CopyChunk(CheckedFile& source, std::int64_t offset, LengthField lengthField,
                       const Destination& destName, AtomicFile::Overwrite overwrite,
                       const std::atomic<bool>* stop) {
  if (offset < 0) throw IoError(131);
  std::uint8_t header[8];  // the tag and the length field
  // Read before the destination is made, so a source without eight bytes at offset fails before
  // there is anything to undo.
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
  // With 150 bytes in the source, offset 100 and length 50, body is 108 and only 42 bytes remain,
  // so the copy is refused.
  if (source.Size() - body < length) throw IoError(100);
  dest.File().CopyFrom(source, body, length, stop);

  dest.Commit();
  return std::int64_t{8} + length;
}

namespace {

/// The header a bank's sample is saved after, as a wave of its size bytes
/// (written first; its size returned); nothing for any other find.
std::int64_t WriteSampleHeader(const SoundSpan& sound, std::int64_t size, CheckedFile& dest) {
  // CopySoundFrom() also takes this zero as the sign that no header has promised a size.
  if (!sound.sample) return 0;
  const std::vector<std::uint8_t> header = SampleWaveHeader(*sound.sample, size);
  dest.WriteExact(header.data(), header.size());
  return static_cast<std::int64_t>(header.size());
}

}  // namespace

std::int64_t CopySound(CheckedFile& source, const FindPlace& place, const Destination& destName,
                       AtomicFile::Overwrite overwrite, const std::atomic<bool>* stop) {
  if (place.offset < 0) throw IoError(131);
  // In a source of 1000 bytes, a sound of 300 at 900 is cut to 100, and one at 1000 or beyond to
  // 0, which is an error. std::clamp needs a size that is not negative.
  const std::int64_t there =
      std::clamp<std::int64_t>(source.Size() - place.offset, 0, place.sound->size);
  if (there == 0) throw IoError(100);
  AtomicFile dest(destName, source, overwrite);
  // The header is made for the clamped size, not place.sound->size, so that it matches the bytes
  // copied after it.
  const std::int64_t header = WriteSampleHeader(*place.sound, there, dest.File());
  dest.File().CopyFrom(source, place.offset, there, stop);
  dest.Commit();
  return header + there;
}

std::int64_t CopySoundFrom(ByteSource& bytes, const CheckedFile& file, const FindPlace& place,
                           const Destination& destName, AtomicFile::Overwrite overwrite,
                           const std::atomic<bool>* stop) {
  constexpr std::size_t kBlock = 256 * 1024;
  AtomicFile dest(destName, file, overwrite);
  std::vector<std::uint8_t> block(kBlock);
  std::int64_t copied = 0;
  const std::int64_t size = place.sound->size;
  const std::int64_t header = WriteSampleHeader(*place.sound, size, dest.File());
  // A read may give less than was asked; the next one starts where it ended. A size of 600 KiB
  // takes blocks of 256, 256 and 88 KiB when each is filled.
  while (copied < size) {
    if (stop != nullptr && *stop) throw Interrupted();
    const std::size_t got =
        bytes.ReadAt(place.offset + copied, block.data(),
                     static_cast<std::size_t>(std::min<std::int64_t>(kBlock, size - copied)));
    if (got == 0) break;
    dest.File().WriteExact(block.data(), got);
    copied += static_cast<std::int64_t>(got);
  }
  // The loop can end right after a read during which stop was set; without this second look that
  // copy could still be committed.
  if (stop != nullptr && *stop) throw Interrupted();
  // A sample's header has promised all of its points.
  if (copied == 0 || (header > 0 && copied < size)) throw IoError(100);
  dest.Commit();
  return header + copied;
}

const std::atomic<bool>& StopOrNever(const std::atomic<bool>* stop) {
  // Static, so the reference handed out stays valid after the call.
  static const std::atomic<bool> never{false};
  return stop != nullptr ? *stop : never;
}

std::int64_t WriteFind(const CheckedFile& source, const FindPlace& place, FindWriter& writer,
                       const Destination& destName, AtomicFile::Overwrite overwrite,
                       const std::atomic<bool>* stop, ByteSource* inside) {
  AtomicFile dest(destName, source, overwrite);
  const std::int64_t written = writer.Write(place, inside, dest.File(), stop);
  dest.Commit();
  return written;
}

std::int64_t CopyFind(CheckedFile& source, const FindPlace& place, LengthField length,
                      const Destination& destName, AtomicFile::Overwrite overwrite,
                      const std::atomic<bool>* stop) {
  return place.sound ? CopySound(source, place, destName, overwrite, stop)
                     : CopyChunk(source, place.offset, length, destName, overwrite, stop);
}

std::int64_t ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                          const Destination& destName, const std::atomic<bool>* stop) {
  std::int64_t written = 0;
  ExtractWith(
      state, sourceName, [&] { return std::int64_t{state.Waves.WavePositions(waveNumber)}; },
      [&](CheckedFile& source, std::int64_t offset) {
        // Read as signed, a length field with its top bit set is negative and CopyChunk() refuses
        // it. The result leaves through written because save returns nothing.
        written = CopyChunk(source, offset, LengthField::Signed, destName,
                            AtomicFile::Overwrite::Yes, stop);
      });
  return written;
}

std::int64_t ExtractChunkAt(ScanState& state, const std::string& sourceName, const FindPlace& place,
                            LengthField length, const Destination& destName,
                            const std::atomic<bool>* stop, const Unpackers* unpackers) {
  std::int64_t written = 0;
  ExtractWith(
      state, sourceName, [&] { return place.offset; },
      [&](CheckedFile& source, std::int64_t) {
        if (place.layers.empty()) {
          written = CopyFind(source, place, length, destName, AtomicFile::Overwrite::Yes, stop);
          return;
        }
        // A find inside streams needs place.sound, which gives the size to copy, and a non-null
        // unpackers; length plays no part here. source is still passed on, for the AtomicFile to
        // compare with the destination.
        LayeredSource layered(source, place.layers, *unpackers, StopOrNever(stop));
        written = CopySoundFrom(layered.Bytes(), source, place, destName,
                                AtomicFile::Overwrite::Yes, stop);
      });
  return written;
}

}  // namespace tolvane
