#include "json.h"

namespace tolvane::cli {

std::string JsonLine(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tolvane::cli
