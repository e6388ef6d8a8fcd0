/*
 * Answers questions about sound formats from one table whose row number is the enumerator's value.
 * FormatName() and FormatExtension() index it directly, FormatNamed() searches it and turns the
 * row back into the enumerator. Rows, enumerators and kSoundFormats must therefore change together
 * and keep one order; a row left out at the end would have an empty name, which an empty text
 * would match.
 */
#include "sound_format.h"

#include <array>

namespace tolvane {
namespace {

struct FormatNames {
  std::string_view name;
  std::string_view extension;
};

// Indexed by SoundFormat. RIFX, RF64 and BW64 are waves to every player that
// reads them, and are named so.
constexpr std::array<FormatNames, kSoundFormats> kNames{{
    {"wave", ".wav"},
    {"rifx", ".wav"},
    {"rf64", ".wav"},
    {"bw64", ".wav"},
    {"w64", ".w64"},
    {"aiff", ".aiff"},
    {"au", ".au"},
    {"voc", ".voc"},
    {"caf", ".caf"},
    {"flac", ".flac"},
    {"ogg", ".ogg"},
    {"mp3", ".mp3"},
    {"midi", ".mid"},
    {"xmi", ".xmi"},
    {"mus", ".mus"},
    {"dmx", ".dmx"},
    {"xm", ".xm"},
    {"it", ".it"},
    {"mod", ".mod"},
    {"sf2", ".sf2"},
}};

}  // namespace

std::string_view FormatName(SoundFormat format) {
  return kNames[static_cast<std::size_t>(format)].name;
}

std::string_view FormatExtension(SoundFormat format) {
  return kNames[static_cast<std::size_t>(format)].extension;
}

std::optional<SoundFormat> FormatNamed(std::string_view name) {
  for (std::size_t i = 0; i < kSoundFormats; ++i) {
    // The comparison is exact, so "WAVE" names no format.
    if (kNames[i].name == name) return static_cast<SoundFormat>(i);
  }
  return std::nullopt;
}

FormatSet FormatSet::All() {
  FormatSet all;
  // Sets kSoundFormats bits and no more, so a set filled by adding each format compares equal to
  // this one.
  all.bits_.set();
  return all;
}

FormatSet FormatSet::Only(SoundFormat format) {
  FormatSet one;
  one.Add(format);
  return one;
}

}  // namespace tolvane
