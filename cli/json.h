// The CLI's JSON: built as values with nlohmann-json, written as one line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tolvane::cli {

/// Members keep the order they were added in, so the output reads as documented
/// in docs/scan-output.schema.json.
using Json = nlohmann::ordered_json;

/// value as one line of JSON, UTF-8, without the newline, with a space after
/// each ":" and "," as the CLI has always printed it. Bytes in strings that
/// are not valid UTF-8 (file names need not be) become U+FFFD.
std::string JsonLine(const Json& value);

}  // namespace tolvane::cli
