// Just enough JSON writing for the CLI's one-object output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scan/errors.h"

namespace tolvane::cli {

/// text as a JSON string literal, quotes included. Bytes that are not valid
/// UTF-8 (file names need not be) become U+FFFD.
std::string JsonString(std::string_view text);

/// An error as the CLI's JSON gives it: null, or {"kind", "code", "text"}.
std::string JsonError(const std::optional<Error>& error);

}  // namespace tolvane::cli
