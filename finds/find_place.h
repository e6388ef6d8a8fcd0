// Where one find lies, as saving and playing it reach it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/sound_format.h"
#include "base/stream_address.h"
#include "plugin/find_sink.h"

namespace tolvane {

/// A find whose recognizer bounded it: its bytes are saved as they are.
struct SoundSpan {
  SoundFormat format = SoundFormat::Wave;
  /// Bytes from its offset; a truncated sound is saved as far as the file
  /// holds it.
  std::int64_t size = 0;
  /// For a bank's sample: what makes its bare points a wave when saved.
  std::optional<BankSample> sample;
};

/// One find: its number in the search and where it starts.
struct FindPlace {
  std::int64_t number = 0;
  /// In the file, or inside the decoded bytes of the innermost of layers.
  std::int64_t offset = 0;
  /// Absent for a wave of the classic searches, whose chunk's length field
  /// says how much to save.
  std::optional<SoundSpan> sound;
  /// The streams around it, outermost first; empty in the file's own bytes.
  StreamLayers layers;
  /// What it is called: NameOf() the find. Empty when nothing names it.
  std::string name;
};

/// The name a find is listed and saved under: the one its own bytes or its
/// container give it (SoundExtent::name: a module's title, a lump's or a
/// sample's name), else the path of the innermost member around it that
/// names its bytes (a ZIP member's, as stored). Empty when none does.
std::string NameOf(const Find& find);

/// The place of a find as a search delivers it.
FindPlace PlaceOf(std::uint64_t number, const Find& find);

/// Whether a repair applies to the find: a wave of the classic searches, or
/// a wave or AIFF its recognizer found; a sound of another format is saved
/// as it is.
bool Repairable(const FindPlace& place);

}  // namespace tolvane
