// Just enough JSON writing for the CLI's one-object output.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::cli {

/// text as a JSON string literal, quotes included. Bytes that are not valid
/// UTF-8 (file names need not be) become U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace tolvane::cli
