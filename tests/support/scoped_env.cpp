/*
 * Saves a variable's value before each change and undoes the changes last first, so a name set
 * twice ends with the value it had before the first.
 */
#include "support/scoped_env.h"

#include <stdlib.h>

namespace tolvane::testing {
namespace {

void Apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
  const char* old = ::getenv(name.c_str());
  // The old value is copied before Apply, as setenv may invalidate getenv's pointer.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  Apply(name, value);
}

}  // namespace tolvane::testing
