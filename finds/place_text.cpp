/*
 * Both functions escape the names they print, but not the separator or a layer's codec and offset,
 * so a control byte in a name cannot disturb the line.
 */
#include "place_text.h"

#include "base/percent_escape.h"

namespace tolvane {
namespace {

constexpr std::string_view kSeparator = " \u203A ";

}  // namespace

std::string FindName(const FindPlace& place) {
  if (!place.name.empty()) return PercentEscaped(place.name);
  // Reached when the place carries no name; PlaceOf() already applies this same innermost-first
  // rule through NameOf().
  for (auto layer = place.layers.rbegin(); layer != place.layers.rend(); ++layer) {
    if (layer->member) return PercentEscaped(*layer->member);
  }
  return {};
}

std::string WhereText(const std::string& file, const FindPlace& place) {
  std::string text = PercentEscaped(file);
  const auto add = [&text](const std::string& part) {
    if (!text.empty()) text += kSeparator;
    text += part;
  };
  for (const StreamLayer& layer : place.layers) {
    add(layer.member ? PercentEscaped(*layer.member)
                     : layer.codec + " at " + std::to_string(layer.offset));
  }
  // Without layers even offset 0 is printed, being the only position there is.
  if (place.layers.empty() || place.offset != 0) add(std::to_string(place.offset));
  return text;
}

}  // namespace tolvane
