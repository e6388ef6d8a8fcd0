// What a search looks for, as the user chose it, and the plug-ins that
// choice needs: made here once for the window program and the CLI alike.
#pragma once

#include <optional>

#include "base/sound_format.h"
#include "plugin/deep_search.h"
#include "plugin/sound_recognizer.h"
#include "plugin/unpacker.h"

namespace tolvane {

/// What a search looks for.
struct SearchChoice {
  FormatSet formats = FormatSet::Only(SoundFormat::Wave);
  /// Inside compressed data too, within these limits; without, in the
  /// file's own bytes only.
  std::optional<DeepLimits> deep;

  /// Whether it needs the search for sounds by their recognizers, rather
  /// than the classic walk of RIFF WAVE headers.
  bool FindsSounds() const { return deep || formats != FormatSet::Only(SoundFormat::Wave); }
};

class SearchPlugins {
 public:
  explicit SearchPlugins(const SearchChoice& choice);
  SearchPlugins(const SearchPlugins&) = delete;
  SearchPlugins& operator=(const SearchPlugins&) = delete;

  const SearchChoice& Choice() const { return choice_; }
  /// One recognizer for each format chosen, in SoundFormat order.
  const Recognizers& SoundRecognizers() const { return recognizers_; }
  /// What a deep search decodes; null unless the choice looks inside
  /// compressed data.
  const DeepSearch* Deep() const { return deep_ ? &*deep_ : nullptr; }
  /// Every unpacker: what opens the streams that a find's address names.
  const Unpackers& AllUnpackers() const { return unpackers_; }

 private:
  const SearchChoice choice_;
  const Recognizers recognizers_;
  const Unpackers unpackers_;
  std::optional<DeepSearch> deep_;
};

}  // namespace tolvane
