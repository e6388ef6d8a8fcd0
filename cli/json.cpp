/*
 * Builds the text by walking the value recursively: objects and arrays are written by hand to get
 * a space after each separator, and every other value goes through dump().
 */
#include "json.h"

namespace tolvane::cli {
namespace {

void Write(std::string& out, const Json& value) {
  if (value.is_object()) {
    out += '{';
    const char* separator = "";
    for (const auto& [key, member] : value.items()) {
      out += separator;
      // Wrapping the key as Json gets it quoted and escaped; the indent of -1 keeps dump() on one
      // line.
      out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
      out += ": ";
      Write(out, member);
      separator = ", ";
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    const char* separator = "";
    for (const Json& element : value) {
      out += separator;
      Write(out, element);
      separator = ", ";
    }
    out += ']';
  } else {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

std::string JsonLine(const Json& value) {
  std::string out;
  Write(out, value);
  return out;
}

}  // namespace tolvane::cli
