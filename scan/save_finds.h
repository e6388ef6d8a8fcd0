// Saving many finds of one search in one go, each into a wave file of its
// own in one directory, the source opened once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atomic_file.h"
#include "errors.h"
#include "find_sink.h"
#include "repair_find.h"
#include "scan_state.h"
#include "sound_format.h"
#include "stream_address.h"
#include "unpacker.h"

namespace tolvane {

/// The name find number at offset of sourceName is saved under:
/// "<stem>-<number, 4 digits>-<offset in lower-case hex><extension>". The stem is
/// the last component of sourceName without its last extension ("a/game.pak"
/// gives "game", "x.tar.gz" gives "x.tar"); a name that starts with its only
/// dot (".hidden") keeps it whole. The result never holds a "/", so it
/// always names an entry of the directory it is put in.
std::string FindFileName(const std::string& sourceName, std::int64_t number, std::int64_t offset,
                         std::string_view extension = ".wav");

/// A find whose recognizer bounded it: its bytes are saved as they are.
struct SoundSpan {
  SoundFormat format = SoundFormat::Wave;
  /// Bytes from its offset; a truncated sound is saved as far as the file
  /// holds it.
  std::int64_t size = 0;
};

/// The path of FindFileName's entry in directory.
std::string FindPath(const std::string& directory, const std::string& sourceName,
                     std::int64_t number, std::int64_t offset, std::string_view extension = ".wav");

/// One find to save: its number in the search and where it starts.
struct FindPlace {
  std::int64_t number = 0;
  /// In the file, or inside the decoded bytes of the innermost of layers.
  std::int64_t offset = 0;
  /// Absent for a wave of the classic searches, whose chunk's length field
  /// says how much to save.
  std::optional<SoundSpan> sound;
  /// The streams around it, outermost first; empty in the file's own bytes.
  StreamLayers layers;
};

/// FindFileName's name for place, except that a find inside a member of a
/// container (the innermost that names its bytes) is named after it:
/// "<stem>-<number>-<member's last component>", extension added unless the
/// name ends with it already ("game-0003-rocket.wav").
std::string PlaceFileName(const std::string& sourceName, const FindPlace& place,
                          std::string_view extension);

/// Whether a repair applies to the find: a wave of the classic searches, or
/// a wave or AIFF its recognizer found; a sound of another format is saved
/// as it is.
bool Repairable(const FindPlace& place);

/// The path of PlaceFileName's entry in directory.
std::string PlacePath(const std::string& directory, const std::string& sourceName,
                      const FindPlace& place, std::string_view extension);

/// The place of a find as a search delivers it.
FindPlace PlaceOf(std::uint64_t number, const Find& find);

/// Writes finds in a form of its own rather than as their bytes (decoded
/// into a plain wave, for one). What it writes is committed as a copy is.
class FindWriter {
 public:
  virtual ~FindWriter() = default;
  /// The extension of the files it writes, dot included.
  virtual std::string_view Extension() const = 0;
  /// Writes the find at place into dest; returns the bytes written. Raises
  /// Error (also for a find it cannot write) or Interrupted once stop is set.
  /// A find inside streams is read from inside, the decoded bytes it lies
  /// in (positioned as place.offset is); one in the file, from the file the
  /// writer was made for.
  virtual std::int64_t Write(const FindPlace& place, ByteSource* inside, CheckedFile& dest,
                             const std::atomic<bool>* stop) = 0;
};

/// The finds to save, in the order given, and how the length fields of
/// their chunks are read: as the search that met them read them.
struct ChosenFinds {
  std::vector<FindPlace> places;
  LengthField length = LengthField::Signed;
  /// Each saved as SaveRepaired() writes it rather than copied as it is.
  bool repair = false;
  /// When given, each is saved as it writes it, with its extension.
  FindWriter* writer = nullptr;
  /// What opens the streams of finds inside streams (FindPlace::layers).
  const Unpackers* unpackers = nullptr;
};

/// Every find waves holds, 1 to min(WaveCount, MaxWaves), with the table's
/// length rule.
ChosenFinds StoredFindNumbers(const WaveTable& waves);

/// The extension a chosen find is saved with: its writer's, else its
/// format's, else ".wav".
std::string_view SavedExtension(const ChosenFinds& chosen, const FindPlace& place);

/// The finds of chosen whose names are taken in directory already (an
/// entry of any kind), in chosen's order: what a run that skips existing
/// files leaves alone, or what a run that replaces them overwrites.
std::vector<FindPlace> TakenFinds(const std::string& sourceName, const ChosenFinds& chosen,
                                  const std::string& directory);

/// chosen without the finds of these numbers.
ChosenFinds Without(const ChosenFinds& chosen, const std::vector<FindPlace>& left);

/// One find, written or not.
struct SavedFind {
  std::int64_t number = 0;
  std::int64_t offset = 0;
  /// As FindPlace::layers.
  StreamLayers layers;
  std::string path;
  /// Bytes written: 8 + the chunk's length, the sound's size, or when
  /// repaired its new size; 0 when it failed.
  std::int64_t size = 0;
  /// Why nothing was written, when something failed.
  std::optional<Error> error;
  /// What the repair did, for a find saved repaired.
  std::optional<RepairSizes> repair;
};

/// How SaveFinds reports to whoever started it.
class SaveObserver {
 public:
  virtual ~SaveObserver() = default;
  /// After each find, written or failed. done of total finds are through,
  /// bytes were written in all so far.
  virtual void Saved(const SavedFind& find, int done, int total, std::int64_t bytes) = 0;
};

/// Copies the chunks of the finds chosen out of sourceName, opened once,
/// into directory, each named by FindFileName. directory is created (as mkdir does,
/// with the usual permissions) when it is missing.
///
/// Before anything is written: with Overwrite::No, names that are taken
/// already raise ExistsError listing every one of them (a name that appears
/// later keeps its file and fails that find alone); the source cannot be
/// opened, or directory cannot be made: IoError.
/// Then each find is copied as ExtractChunk copies one, or repaired as
/// SaveRepaired writes one (committed on success, so a failure leaves no
/// partial file); a find that fails is
/// reported with its error and the next one is tried; files written stay.
/// stop, when given, is read between the blocks of every copy: once it is
/// set the whole run ends with Interrupted, the file under way removed.
/// On return or error SourceFile is closed.
void SaveFinds(ScanState& state, const std::string& sourceName, const ChosenFinds& chosen,
               const std::string& directory, AtomicFile::Overwrite overwrite,
               SaveObserver& observer, const std::atomic<bool>* stop = nullptr);

}  // namespace tolvane
