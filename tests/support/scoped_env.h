// Environment variables set for one scope, for the code under test and the
// children it starts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::testing {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  /// Restores every variable changed through this object, in reverse order.
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  /// Sets name to value, or unsets it for std::nullopt.
  void Set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tolvane::testing
