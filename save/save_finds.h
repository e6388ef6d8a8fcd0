// Saving many finds of one search in one go, each into a wave file of its
// own in one directory, the source opened once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/sound_format.h"
#include "base/stream_address.h"
#include "engine/scan_state.h"
#include "finds/find_place.h"
#include "finds/find_writer.h"
#include "io/atomic_file.h"
#include "io/folder.h"
#include "plugin/find_sink.h"
#include "plugin/unpacker.h"
#include "repair_find.h"

namespace tolvane {

/// The name find number at offset of sourceName is saved under:
/// "<stem>-<number, 4 digits>-<offset in lower-case hex><extension>". The stem is
/// the last component of sourceName without its last extension ("a/game.pak"
/// gives "game", "x.tar.gz" gives "x.tar"); a name that starts with its only
/// dot (".hidden") keeps it whole. In the stem, control bytes (below 0x20,
/// 0x7F) and bytes that are not valid UTF-8 are written "%XX", and it is cut
/// between characters as far as needed for the whole name to fit in 255
/// bytes: the number, the offset and the extension are always whole. The
/// result never holds a "/", so it always names an entry of the directory
/// it is put in.
std::string FindFileName(const std::string& sourceName, std::int64_t number, std::int64_t offset,
                         std::string_view extension = ".wav");

/// The path of FindFileName's entry in directory.
std::string FindPath(const std::string& directory, const std::string& sourceName,
                     std::int64_t number, std::int64_t offset, std::string_view extension = ".wav");

/// FindFileName's name for place, except that a find with a name (its
/// FindPlace::name: a lump's, a title, a ZIP member's) is named after it:
/// "<stem>-<number>-<name's last component>", extension added unless the
/// name ends with it already ("game-0003-rocket.wav", "doom-0007-DSPISTOL.dmx").
/// The name's part is escaped as the stem is and cut between characters to
/// at most 200 bytes before the extension, which is kept whole; the stem
/// gives way to fit 255.
std::string PlaceFileName(const std::string& sourceName, const FindPlace& place,
                          std::string_view extension);

/// The path of PlaceFileName's entry in directory.
std::string PlacePath(const std::string& directory, const std::string& sourceName,
                      const FindPlace& place, std::string_view extension);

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
  /// Each find inside a container member saved in the member's folders
  /// (MemberFolders) below the folder, made there as they are missing.
  bool keepFolders = false;
};

/// The folders of the innermost container member around place, relative,
/// as a find of it is saved below them when its folders are kept:
/// "sound/items" for "sound/items/airout.wav" ("\\" separates as "/" does).
/// Empty, "." and ".." components are left out, so that the path only ever
/// leads below; each is escaped as a saved name's member part is. ""
/// without a member or folders.
std::string MemberFolders(const FindPlace& place);

/// Every find waves holds, 1 to min(WaveCount, MaxWaves), with the table's
/// length rule.
ChosenFinds StoredFindNumbers(const WaveTable& waves);

/// The extension a chosen find is saved with: its writer's, else its
/// format's, else ".wav".
std::string_view SavedExtension(const ChosenFinds& chosen, const FindPlace& place);

/// The finds of chosen whose names are taken in folder already (an entry
/// of any kind, a link too), in chosen's order: what a run that skips
/// existing files leaves alone, or what a run that replaces them replaces.
std::vector<FindPlace> TakenFinds(const std::string& sourceName, const ChosenFinds& chosen,
                                  const Folder& folder);
/// The same in the folder directory names, if there is one (none are taken
/// in a folder that is not there yet).
std::vector<FindPlace> TakenFinds(const std::string& sourceName, const ChosenFinds& chosen,
                                  const std::string& directory);

/// The path the chosen find at place of sourceName is saved at in folder,
/// as Folder::PathOf() shows it: its PlaceFileName, below its MemberFolders
/// when chosen.keepFolders.
std::string SavedPath(const Folder& folder, const std::string& sourceName,
                      const ChosenFinds& chosen, const FindPlace& place);

/// chosen without the finds of these numbers.
ChosenFinds Without(const ChosenFinds& chosen, const std::vector<FindPlace>& left);

/// One find, written or not.
struct SavedFind {
  std::int64_t number = 0;
  std::int64_t offset = 0;
  /// As FindPlace::layers.
  StreamLayers layers;
  /// As FindPlace::name.
  std::string name;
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
/// into folder, each named by PlaceFileName (below its MemberFolders when
/// chosen.keepFolders). Every file and folder is made from the folder's
/// descriptor (AtomicFile's entries of a Folder, Folder::CreateBeneath):
/// whatever has a find's name (a link to anything, a FIFO, a device) is
/// never opened or written through, only replaced with Overwrite::Yes, and
/// a link where a member's folder belongs fails that find.
///
/// Before anything is written: with Overwrite::No, names that are taken
/// already raise ExistsError listing every one of them (a name that appears
/// later keeps its file and fails that find alone); the source cannot be
/// opened: IoError; it is no longer the file a search of state left
/// (ReopenSearched()): ChangedError, and nothing is saved from it.
/// Then each find is copied as ExtractChunk copies one, or repaired as
/// SaveRepaired writes one (committed on success, so a failure leaves no
/// partial file); a find that fails is
/// reported with its error and the next one is tried; files written stay.
/// stop, when given, is read between the blocks of every copy: once it is
/// set the whole run ends with Interrupted, the file under way removed.
/// On return or error SourceFile is closed.
void SaveFinds(ScanState& state, const std::string& sourceName, const ChosenFinds& chosen,
               const Folder& folder, AtomicFile::Overwrite overwrite, SaveObserver& observer,
               const std::atomic<bool>* stop = nullptr);

/// The same into the folder directory names, made first (Folder::Make)
/// when missing: raises IoError before anything else when it cannot be.
void SaveFinds(ScanState& state, const std::string& sourceName, const ChosenFinds& chosen,
               const std::string& directory, AtomicFile::Overwrite overwrite,
               SaveObserver& observer, const std::atomic<bool>* stop = nullptr);

}  // namespace tolvane
