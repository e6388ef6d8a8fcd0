// What `extract --repair` says about each find it saved.
#pragma once

#include <optional>
#include <string>

#include "json.h"
#include "save/repair_find.h"

namespace tolvane::cli {

/// One line: the sizes before and after a repair, or that the find was
/// saved as it is.
std::string RepairText(const RepairSizes& sizes);

/// The "repair" member of docs/extract-all-output.schema.json's find: null
/// for a find that was not saved.
Json RepairJson(const std::optional<RepairSizes>& sizes);

}  // namespace tolvane::cli
