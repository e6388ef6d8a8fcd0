/*
 * Turns a find as a search delivers it into a place of its own: what the extent and layers
 * pointers lead to, either of which may be null, is copied into the result, and the name is
 * settled once. Repairable() then judges by that copy alone.
 */
#include "find_place.h"

#include <algorithm>

namespace tolvane {

std::string NameOf(const Find& find) {
  if (find.extent != nullptr && !find.extent->name.empty()) return find.extent->name;
  if (find.layers == nullptr) return {};
  // Layers run outermost first, so searching backwards meets the innermost named one first and
  // passes over those without a member.
  const auto named = std::find_if(find.layers->rbegin(), find.layers->rend(),
                                  [](const StreamLayer& layer) { return layer.member.has_value(); });
  return named == find.layers->rend() ? std::string() : *named->member;
}

FindPlace PlaceOf(std::uint64_t number, const Find& find) {
  FindPlace place{static_cast<std::int64_t>(number), find.offset, std::nullopt, {}, NameOf(find)};
  if (find.extent != nullptr) {
    place.sound = SoundSpan{find.format, find.extent->size, find.extent->sample};
  }
  if (find.layers != nullptr) place.layers = *find.layers;
  return place;
}

bool Repairable(const FindPlace& place) {
  return place.layers.empty() && (!place.sound || place.sound->format == SoundFormat::Wave ||
                                  place.sound->format == SoundFormat::Aiff);
}

}  // namespace tolvane
