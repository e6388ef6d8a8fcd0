#include "find_place.h"

namespace tolvane {

FindPlace PlaceOf(std::uint64_t number, const Find& find) {
  FindPlace place{static_cast<std::int64_t>(number), find.offset, std::nullopt, {}};
  if (find.extent != nullptr) place.sound = SoundSpan{find.format, find.extent->size};
  if (find.layers != nullptr) place.layers = *find.layers;
  return place;
}

bool Repairable(const FindPlace& place) {
  return place.layers.empty() && (!place.sound || place.sound->format == SoundFormat::Wave ||
                                  place.sound->format == SoundFormat::Aiff);
}

}  // namespace tolvane
