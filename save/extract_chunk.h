// Copying one found chunk into a file of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/scan_state.h"
#include "finds/find_place.h"
#include "finds/find_writer.h"
#include "io/atomic_file.h"
#include "plugin/find_sink.h"
#include "plugin/unpacker.h"

namespace tolvane {

/// Copies the chunk of find waveNumber (its 4-byte tag, its 4-byte length
/// field and that many body bytes, checked in no way) from sourceName to
/// destName. On return both files are closed and destName holds exactly the
/// chunk; the result is its size in bytes, 8 + length.
///
/// The copy commits on success (AtomicFile): whatever fails, an existing
/// destName is unchanged and no partial file is left, unless destName is
/// not a regular file (a FIFO, /dev/stdout) or standard output, which is
/// written directly; an entry of a folder is never written through
/// anything at its name (see AtomicFile).
/// Errors: the source cannot be opened (IoError); waveNumber outside
/// 1..1000 (RangeError); fewer than 4 + 4 + length bytes from the offset,
/// also when the source shrinks during the copy (IoError 100); a negative
/// length (ChunkLengthError); destName is the source itself through any
/// name or link (SameFileError); destName cannot be written (IoError, 101
/// for a full disk); memory cannot be had (OutOfMemoryError).
/// stop, when given, is read between the blocks of the body; once it is set
/// the copy ends with Interrupted, leaving the destination as an error does.
/// Memory use is bounded whatever the length.
std::int64_t ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                          const Destination& destName, const std::atomic<bool>* stop = nullptr);

/// The copy itself, for callers that keep the source open over several
/// chunks: the chunk at offset of the open source to destName, as
/// ExtractChunk describes (the source stays open whatever happens).
/// The length field is read as lengthField says; overwrite says whether an
/// existing destName may be replaced. Returns the bytes written, 8 + the length.
std::int64_t CopyChunk(CheckedFile& source, std::int64_t offset, LengthField lengthField,
                       const Destination& destName, AtomicFile::Overwrite overwrite,
                       const std::atomic<bool>* stop);

/// The frame of every extraction: opens sourceName as state.SourceFile (if
/// a search of state came first, only while it is still the file searched:
/// ReopenSearched()), asks
/// offsetOf where the find lies once the source is open (so that a source
/// that cannot be opened is reported first), then has save write it out.
/// The source is closed whatever happens; a failed allocation raises
/// OutOfMemoryError.
void ExtractWith(ScanState& state, const std::string& sourceName,
                 const std::function<std::int64_t()>& offsetOf,
                 const std::function<void(CheckedFile& source, std::int64_t offset)>& save);

/// The same copy, with the same guarantees and errors, of the find at
/// place (any 64-bit offset, as SearchInto() reports it) instead of a table
/// entry: a sound its recognizer bounded as CopySound copies it, else a
/// chunk whose length field is read as length says, so with
/// LengthField::Unsigned it is never negative and the copy may reach 4 GiB + 7.
/// A find inside streams is read from their decoded bytes, the streams
/// opened again by unpackers.
std::int64_t ExtractChunkAt(ScanState& state, const std::string& sourceName, const FindPlace& place,
                            LengthField length, const Destination& destName,
                            const std::atomic<bool>* stop = nullptr,
                            const Unpackers* unpackers = nullptr);

/// The bytes [place.offset, place.offset + place.sound->size) of bytes,
/// which file (the searched one, which destName must not be) holds
/// decoded, to destName as CopySound copies them: as far as bytes holds
/// them (a bank's sample only whole), committed on success, Interrupted
/// once stop is set.
std::int64_t CopySoundFrom(ByteSource& bytes, const CheckedFile& file, const FindPlace& place,
                           const Destination& destName, AtomicFile::Overwrite overwrite,
                           const std::atomic<bool>* stop);

/// stop, or a flag that is never set.
const std::atomic<bool>& StopOrNever(const std::atomic<bool>* stop);

/// A sound's bytes [place.offset, place.offset + place.sound->size) of the
/// open source to destName, as they are (a bank's sample after the header
/// that makes it a wave, SampleWaveHeader()), committed on success as
/// CopyChunk's copy is. A sound that runs past the end of the source (a
/// truncated find) is copied as far as the source holds it. Returns the
/// bytes written.
std::int64_t CopySound(CheckedFile& source, const FindPlace& place, const Destination& destName,
                       AtomicFile::Overwrite overwrite, const std::atomic<bool>* stop);

/// What writer writes of the find at place (read from inside when it lies
/// inside streams), to destName, committed on success as CopyChunk's copy
/// is (source is the file the find is in, which destName must not be).
/// Returns the bytes written.
std::int64_t WriteFind(const CheckedFile& source, const FindPlace& place, FindWriter& writer,
                       const Destination& destName, AtomicFile::Overwrite overwrite,
                       const std::atomic<bool>* stop, ByteSource* inside = nullptr);

/// The find at place of the open source to destName: a sound its
/// recognizer bounded by CopySound, else its chunk by CopyChunk.
std::int64_t CopyFind(CheckedFile& source, const FindPlace& place, LengthField length,
                      const Destination& destName, AtomicFile::Overwrite overwrite,
                      const std::atomic<bool>* stop);

}  // namespace tolvane
