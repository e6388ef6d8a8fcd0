/*
 * Words the sizes of a repair as a text line or a JSON object.
 */
#include "repair_report.h"

namespace tolvane::cli {

std::string RepairText(const RepairSizes& sizes) {
  if (!sizes.repaired) return "  nothing to repair: saved as it is";
  return "  repaired: size " + std::to_string(sizes.sizeBefore) + " -> " +
         std::to_string(sizes.sizeAfter) + " bytes, data " + std::to_string(sizes.dataBefore) +
         " -> " + std::to_string(sizes.dataAfter) + " bytes";
}

Json RepairJson(const std::optional<RepairSizes>& sizes) {
  if (!sizes) return nullptr;
  // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
  // an array.
  return {{"repaired", sizes->repaired},
          {"size_before", sizes->sizeBefore},
          {"size_after", sizes->sizeAfter},
          {"data_before", sizes->dataBefore},
          {"data_after", sizes->dataAfter}};
}

}  // namespace tolvane::cli
