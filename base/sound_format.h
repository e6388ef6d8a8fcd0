// The sound formats the engine can find, by the names users give them.
#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tolvane {

/// In the order of the names users see in help texts and lists.
enum class SoundFormat { Wave, Rifx, Rf64, Bw64, W64, Aiff, Au, Voc, Caf, Flac, Ogg, Mp3, Midi, Xmi, Mus, Dmx, Xm, It, Mod, Sf2 };

inline constexpr std::size_t kSoundFormats = 20;

/// "wave", "rifx", "rf64", "bw64", "w64", "aiff", "au", "voc", "caf", "flac",
/// "ogg", "mp3", "midi", "xmi", "mus", "dmx", "xm", "it", "mod", "sf2".
std::string_view FormatName(SoundFormat format);

/// The format of that name, nullopt for any other text.
std::optional<SoundFormat> FormatNamed(std::string_view name);

/// The file name extension a find of the format is saved with, dot included
/// (".wav", ".aiff", ".ogg", ...).
std::string_view FormatExtension(SoundFormat format);

/// A choice of formats.
class FormatSet {
 public:
  FormatSet() = default;
  static FormatSet All();
  static FormatSet Only(SoundFormat format);

  void Add(SoundFormat format) { bits_.set(static_cast<std::size_t>(format)); }
  bool Has(SoundFormat format) const { return bits_.test(static_cast<std::size_t>(format)); }
  bool Empty() const { return bits_.none(); }
  /// Whether the set is the classic search's one format.
  bool OnlyWave() const { return *this == Only(SoundFormat::Wave); }
  bool operator==(const FormatSet&) const = default;

 private:
  std::bitset<kSoundFormats> bits_;
};

}  // namespace tolvane
