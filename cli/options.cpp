#include "options.h"

#include <algorithm>
#include <charconv>

#include "command_line.h"

namespace tolvane::cli {

bool Options::Limited() const {
  if (command == nullptr || unlimited) return false;
  const std::vector<OptionId> offered = OptionsOf(*command);
  return std::find(offered.begin(), offered.end(), OptionId::Unlimited) != offered.end();
}

std::string Options::Operand(std::string_view name) const {
  const auto& names = form->operands;
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? std::string() : operands[at - names.begin()];
}

int ParseWaveNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError("NUMBER must be a whole number, got '" + text + "'");
  }
  return value;
}

SearchMethod ParseMethod(const std::string& name) {
  if (name == MethodName(SearchMethod::Original)) return SearchMethod::Original;
  if (name == MethodName(SearchMethod::Alternate)) return SearchMethod::Alternate;
  throw UsageError("unknown method '" + name + "' (original or alternate)");
}

const char* MethodName(SearchMethod method) {
  return method == SearchMethod::Original ? "original" : "alternate";
}

}  // namespace tolvane::cli
