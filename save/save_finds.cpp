#include "save_finds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "engine/layered_source.h"
#include "extract_chunk.h"
#include "io/sys_calls.h"

namespace tolvane {
namespace {

std::string Stem(const std::string& sourceName) {
  const auto slash = sourceName.find_last_of('/');
  const std::string base = slash == std::string::npos ? sourceName : sourceName.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

void MakeDirectory(const std::string& directory) {
  if (sys::Active().mkdir(directory.c_str(), 0777) == 0) return;
  const int error = errno;
  struct stat status {};
  if (error == EEXIST && sys::Active().stat(directory.c_str(), &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    return;
  }
  throw IoError(error == EEXIST ? IoCodeForErrno(ENOTDIR) : IoCodeForErrno(error, directory));
}

std::vector<std::string> TakenNames(const std::vector<SavedFind>& finds) {
  std::vector<std::string> taken;
  for (const SavedFind& find : finds) {
    struct stat status {};
    if (sys::Active().lstat(find.path.c_str(), &status) == 0) taken.push_back(find.path);
  }
  return taken;
}

}  // namespace

std::string FindFileName(const std::string& sourceName, std::int64_t number, std::int64_t offset,
                         std::string_view extension) {
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "-%04lld-%llx", static_cast<long long>(number),
                static_cast<unsigned long long>(offset));
  return Stem(sourceName) + suffix + std::string(extension);
}

std::string PlaceFileName(const std::string& sourceName, const FindPlace& place,
                          std::string_view extension) {
  const auto named =
      std::find_if(place.layers.rbegin(), place.layers.rend(),
                   [](const StreamLayer& layer) { return layer.member.has_value(); });
  if (named == place.layers.rend()) {
    return FindFileName(sourceName, place.number, place.offset, extension);
  }
  // The last component, as ZIP writers on any system separate them; kept
  // well within the 255 bytes of a file name.
  std::string member = *named->member;
  if (const auto slash = member.find_last_of("/\\"); slash != std::string::npos) {
    member.erase(0, slash + 1);
  }
  member.resize(std::min<std::size_t>(member.size(), 200));
  char number[32];
  std::snprintf(number, sizeof number, "-%04lld-", static_cast<long long>(place.number));
  return Stem(sourceName) + number + member +
         (member.ends_with(extension) ? std::string() : std::string(extension));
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
  return place.sound ? FormatExtension(place.sound->format) : std::string_view(".wav");
}

std::vector<FindPlace> TakenFinds(const std::string& sourceName, const ChosenFinds& chosen,
                                  const std::string& directory) {
  std::vector<FindPlace> taken;
  for (const FindPlace& place : chosen.places) {
    const std::string path = PlacePath(directory, sourceName, place, SavedExtension(chosen, place));
    struct stat status {};
    if (sys::Active().lstat(path.c_str(), &status) == 0) taken.push_back(place);
  }
  return taken;
}

ChosenFinds Without(const ChosenFinds& chosen, const std::vector<FindPlace>& left) {
  ChosenFinds rest = chosen;
  rest.places.clear();
  for (const FindPlace& place : chosen.places) {
    const bool leave = std::any_of(left.begin(), left.end(),
                                   [&](const FindPlace& l) { return l.number == place.number; });
    if (!leave) rest.places.push_back(place);
  }
  return rest;
}

ChosenFinds StoredFindNumbers(const WaveTable& waves) {
  ChosenFinds chosen{{}, kTableRules.length};
  for (int number = 1; number <= waves.StoredFinds(); ++number) {
    chosen.places.push_back({number, waves.WavePositions(number), std::nullopt, {}});
  }
  return chosen;
}

void SaveFinds(ScanState& state, const std::string& sourceName, const ChosenFinds& chosen,
               const std::string& directory, AtomicFile::Overwrite overwrite,
               SaveObserver& observer, const std::atomic<bool>* stop) {
  WithMemoryError([&] {
    std::vector<SavedFind> finds;
    finds.reserve(chosen.places.size());
    for (const FindPlace& place : chosen.places) {
      finds.push_back({place.number,
                       place.offset,
                       place.layers,
                       PlacePath(directory, sourceName, place, SavedExtension(chosen, place)),
                       0,
                       {},
                       {}});
    }
    MakeDirectory(directory);
    if (overwrite == AtomicFile::Overwrite::No) {
      if (auto taken = TakenNames(finds); !taken.empty()) throw ExistsError(std::move(taken));
    }

    CheckedFile& source = state.SourceFile;
    CloseOnError sourceGuard(source);
    source.OpenExisting(sourceName);
    std::int64_t bytes = 0;
    int done = 0;
    // Finds inside one stream come in the order of its bytes: one decode
    // serves them all.
    std::optional<LayeredSource> layered;
    for (std::size_t i = 0; i < finds.size(); ++i) {
      SavedFind& find = finds[i];
      try {
        const FindPlace& place = chosen.places[i];
        if (!place.layers.empty()) {
          if (!layered || layered->Layers() != place.layers) {
            layered.reset();
            layered.emplace(source, place.layers, *chosen.unpackers, StopOrNever(stop));
          }
          find.size = chosen.writer != nullptr ? WriteFind(source, place, *chosen.writer, find.path,
                                                           overwrite, stop, &layered->Bytes())
                                               : CopySoundFrom(layered->Bytes(), source, place,
                                                               find.path, overwrite, stop);
        } else if (chosen.writer != nullptr) {
          find.size = WriteFind(source, place, *chosen.writer, find.path, overwrite, stop);
        } else if (chosen.repair && Repairable(place)) {
          find.repair = SaveRepaired(source, find.offset, find.path, overwrite, stop);
          find.size = find.repair->sizeAfter;
        } else {
          find.size = CopyFind(source, place, chosen.length, find.path, overwrite, stop);
        }
        bytes += find.size;
      } catch (const Error& error) {
        find.error = error;
      }
      observer.Saved(find, ++done, static_cast<int>(finds.size()), bytes);
    }
    source.Close();
  });
}

}  // namespace tolvane
