/*
 * Works out the names finds are saved under, tells which are taken, and saves a chosen list one
 * after the other. The lookup, the path shown and the save all take a find's folders and name from
 * the same helper, so they agree. A save has two stages: names, clashes and the source are settled
 * first, where an error ends the run; then each find is written, and an Error stays with that find
 * and is reported. The source stays open throughout, and a decoded stream is kept for neighbouring
 * finds that share it.
 */
#include "save_finds.h"

#include <algorithm>
#include <cstdio>

#include "base/percent_escape.h"
#include "engine/layered_source.h"
#include "engine/search.h"
#include "extract_chunk.h"
#include "io/folder.h"

namespace tolvane {
namespace {

/// The most bytes of a name in a folder (NAME_MAX of the file systems in use).
constexpr std::size_t kMostNameBytes = 255;
/// The most bytes of a member's name in the name it is saved under: the
/// rest is left to the stem.
constexpr std::size_t kMostMemberBytes = 200;

std::string Stem(const std::string& sourceName) {
  const auto slash = sourceName.find_last_of('/');
  const std::string base = slash == std::string::npos ? sourceName : sourceName.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

/// Where a find is saved: the folders below the chosen one ("" for none)
/// and its name in them.
struct FindEntry {
  // Relative, joined by "/" without one at the end.
  std::string folders;
  std::string name;
};

// TakenFinds, SavedPath and SaveFinds must all go through here: a name built elsewhere could be
// reported free and then clash when saved.
FindEntry EntryOf(const std::string& sourceName, const ChosenFinds& chosen,
                  const FindPlace& place) {
  return {chosen.keepFolders ? MemberFolders(place) : std::string(),
          PlaceFileName(sourceName, place, SavedExtension(chosen, place))};
}

std::string PathIn(const Folder& folder, const FindEntry& entry) {
  return folder.PathOf(entry.folders.empty() ? entry.name : entry.folders + "/" + entry.name);
}

/// Whether something has entry's name in folder already. Folders that are
/// missing (or that are no folders, which fails the find when it is saved)
/// hold nothing.
bool Taken(const Folder& folder, const FindEntry& entry) {
  if (entry.folders.empty()) return folder.Entry(entry.name).has_value();
  try {
    return folder.OpenBeneath(entry.folders).Entry(entry.name).has_value();
  } catch (const IoError&) {
    return false;
  }
}

/// sourceName's stem, escaped and cut between characters to what fits
/// beside tail in one name, then tail.
std::string StemWith(const std::string& sourceName, const std::string& tail) {
  // The subtraction is unsigned, so tail must not be longer than 255 bytes. A member's tail of
  // "-0003-" (6), 200 name bytes and ".wav" (4) leaves the stem 45.
  return PercentEscaped(Stem(sourceName), {}, kMostNameBytes - tail.size()) + tail;
}

}  // namespace

std::string FindFileName(const std::string& sourceName, std::int64_t number, std::int64_t offset,
                         std::string_view extension) {
  char suffix[64];
  // The number is padded, never cut: 3 at offset 4096 gives "-0003-1000", and 12345 keeps its five
  // digits. Two 64-bit values at their longest still fit in suffix.
  std::snprintf(suffix, sizeof suffix, "-%04lld-%llx", static_cast<long long>(number),
                static_cast<unsigned long long>(offset));
  return StemWith(sourceName, suffix + std::string(extension));
}

std::string PlaceFileName(const std::string& sourceName, const FindPlace& place,
                          std::string_view extension) {
  if (place.name.empty()) return FindFileName(sourceName, place.number, place.offset, extension);
  // The last component, as ZIP writers on any system separate them,
  // without the extension it may end with, which is added whole.
  std::string_view name = place.name;
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  // Taken off here and put back after the cut to 200 bytes, so that the cut cannot reach it. The
  // comparison minds case: "rocket.WAV" saved as ".wav" becomes "rocket.WAV.wav".
  if (name.ends_with(extension)) name.remove_suffix(extension.size());
  char number[32];
  std::snprintf(number, sizeof number, "-%04lld-", static_cast<long long>(place.number));
  return StemWith(sourceName,
                  number + PercentEscaped(name, {}, kMostMemberBytes) + std::string(extension));
}

std::string MemberFolders(const FindPlace& place) {
  // Searched from the back, so the innermost layer that has a member decides; layers without one
  // are passed over.
  const auto named =
      std::find_if(place.layers.rbegin(), place.layers.rend(),
                   [](const StreamLayer& layer) { return layer.member.has_value(); });
  if (named == place.layers.rend()) return {};
  const std::string_view member = *named->member;
  std::string folders;
  std::size_t start = 0;
  // Every component but the last, which names the member itself.
  for (std::size_t end; (end = member.find_first_of("/\\", start)) != std::string_view::npos;
       start = end + 1) {
    const std::string_view component = member.substr(start, end - start);
    // ".." is dropped, not resolved: "a/../b/x.wav" gives "a/b", not "b".
    if (component.empty() || component == "." || component == "..") continue;
    if (!folders.empty()) folders += '/';
    // Escaped one component at a time, so each has the 255 bytes to itself and the "/" between
    // them stays a separator.
    folders += PercentEscaped(component, {}, kMostNameBytes);
  }
  return folders;
}

std::string FindPath(const std::string& directory, const std::string& sourceName,
                     std::int64_t number, std::int64_t offset, std::string_view extension) {
  return (directory.ends_with('/') ? directory : directory + "/") +
         FindFileName(sourceName, number, offset, extension);
}

std::string PlacePath(const std::string& directory, const std::string& sourceName,
                      const FindPlace& place, std::string_view extension) {
  return (directory.ends_with('/') ? directory : directory + "/") +
         PlaceFileName(sourceName, place, extension);
}

std::string_view SavedExtension(const ChosenFinds& chosen, const FindPlace& place) {
  if (chosen.writer != nullptr) return chosen.writer->Extension();
  // A bank's sample is saved as a wave.
  return place.sound && !place.sound->sample ? FormatExtension(place.sound->format)
                                             : std::string_view(".wav");
}

std::vector<FindPlace> TakenFinds(const std::string& sourceName, const ChosenFinds& chosen,
                                  const Folder& folder) {
  std::vector<FindPlace> taken;
  for (const FindPlace& place : chosen.places) {
    if (Taken(folder, EntryOf(sourceName, chosen, place))) taken.push_back(place);
  }
  return taken;
}

std::vector<FindPlace> TakenFinds(const std::string& sourceName, const ChosenFinds& chosen,
                                  const std::string& directory) {
  const std::optional<Folder> folder = Folder::Open(directory);
  return folder ? TakenFinds(sourceName, chosen, *folder) : std::vector<FindPlace>();
}

std::string SavedPath(const Folder& folder, const std::string& sourceName,
                      const ChosenFinds& chosen, const FindPlace& place) {
  return PathIn(folder, EntryOf(sourceName, chosen, place));
}

ChosenFinds Without(const ChosenFinds& chosen, const std::vector<FindPlace>& left) {
  // Copying the whole and emptying only the places carries the length rule, repair, writer,
  // unpackers and keepFolders over, and a field added later as well.
  ChosenFinds rest = chosen;
  rest.places.clear();
  for (const FindPlace& place : chosen.places) {
    // The number alone decides; offset and layers are not compared. Both lists must therefore come
    // from the same search, or a different find with an equal number is left out.
    const bool leave = std::any_of(left.begin(), left.end(),
                                   [&](const FindPlace& l) { return l.number == place.number; });
    if (!leave) rest.places.push_back(place);
  }
  return rest;
}

ChosenFinds StoredFindNumbers(const WaveTable& waves) {
  ChosenFinds chosen{{}, kTableRules.length};
  for (int number = 1; number <= waves.StoredFinds(); ++number) {
    // Numbers start at 1. With no sound, layers or name given, and no writer or repair set in
    // chosen, SaveFinds names these by number and offset, with ".wav", and copies them through
    // CopyFind.
    chosen.places.push_back({number, waves.WavePositions(number), std::nullopt, {}, {}});
  }
  return chosen;
}

void SaveFinds(ScanState& state, const std::string& sourceName, const ChosenFinds& chosen,
               const std::string& directory, AtomicFile::Overwrite overwrite,
               SaveObserver& observer, const std::atomic<bool>* stop) {
  const Folder folder = Folder::Make(directory);
  SaveFinds(state, sourceName, chosen, folder, overwrite, observer, stop);
}

void SaveFinds(ScanState& state, const std::string& sourceName, const ChosenFinds& chosen,
               const Folder& folder, AtomicFile::Overwrite overwrite, SaveObserver& observer,
               const std::atomic<bool>* stop) {
  WithMemoryError([&] {
    std::vector<SavedFind> finds;
    std::vector<FindEntry> entries;
    finds.reserve(chosen.places.size());
    entries.reserve(chosen.places.size());
    // finds, entries and chosen.places share one index from here on: each place adds exactly one
    // element to both lists, and the loops below rely on it.
    for (const FindPlace& place : chosen.places) {
      entries.push_back(EntryOf(sourceName, chosen, place));
      finds.push_back({place.number,
                       place.offset,
                       place.layers,
                       place.name,
                       PathIn(folder, entries.back()),
                       0,
                       {},
                       {}});
    }
    // This only looks. overwrite is still handed to every save below, because a name can be taken
    // between this check and the write.
    if (overwrite == AtomicFile::Overwrite::No) {
      std::vector<std::string> taken;
      for (std::size_t i = 0; i < finds.size(); ++i) {
        if (Taken(folder, entries[i])) taken.push_back(finds[i].path);
      }
      if (!taken.empty()) throw ExistsError(std::move(taken));
    }

    CheckedFile& source = state.SourceFile;
    // Set up before the reopening, so that an error there or in the loop still closes the source.
    // After the checked Close() at the end it has nothing left to do.
    CloseOnError sourceGuard(source);
    ReopenSearched(state, sourceName);
    std::int64_t bytes = 0;
    int done = 0;
    // Finds inside one stream come in the order of its bytes: one decode
    // serves them all.
    std::optional<LayeredSource> layered;
    for (std::size_t i = 0; i < finds.size(); ++i) {
      SavedFind& find = finds[i];
      try {
        // The member's folders, made beneath the folder's descriptor.
        std::optional<Folder> below;
        // below lives until the end of the try block, so the folder dest is built from outlasts
        // the save.
        if (!entries[i].folders.empty()) below.emplace(folder.CreateBeneath(entries[i].folders));
        const Destination dest(below ? *below : folder, entries[i].name);
        const FindPlace& place = chosen.places[i];
        // The order of the cases matters: layers come first, then a writer, then repair.
        // chosen.repair is thus looked at only for a find outside any stream and without a writer.
        if (!place.layers.empty()) {
          // Only the latest stream is kept: layers A, A, B need two decoders, but A, B, A need
          // three. If opening one fails, layered is left empty and the next find with these layers
          // tries again. chosen.unpackers must be set as soon as one place has layers.
          if (!layered || layered->Layers() != place.layers) {
            layered.reset();
            layered.emplace(source, place.layers, *chosen.unpackers, StopOrNever(stop));
          }
          find.size = chosen.writer != nullptr
                          ? WriteFind(source, place, *chosen.writer, dest, overwrite, stop,
                                      &layered->Bytes())
                          : CopySoundFrom(layered->Bytes(), source, place, dest, overwrite, stop);
        } else if (chosen.writer != nullptr) {
          find.size = WriteFind(source, place, *chosen.writer, dest, overwrite, stop);
        } else if (chosen.repair && Repairable(place)) {
          find.repair = SaveRepaired(source, find.offset, dest, overwrite, stop);
          find.size = find.repair->sizeAfter;
        } else {
          // Also taken when a repair was asked for but the place is not Repairable; find.repair
          // then stays empty, which tells the observer that none was made.
          find.size = CopyFind(source, place, chosen.length, dest, overwrite, stop);
        }
        bytes += find.size;
      } catch (const Error& error) {
        // size is still 0 here, as it is set only once a save has returned, and bytes has not
        // grown. The Interrupted of a stop is not kept with the find but ends the run.
        find.error = error;
      }
      // Outside the try, so failed finds are reported and counted in done too, and whatever the
      // observer throws ends the run instead of being put down to the find.
      observer.Saved(find, ++done, static_cast<int>(finds.size()), bytes);
    }
    source.Close();
  });
}

}  // namespace tolvane
