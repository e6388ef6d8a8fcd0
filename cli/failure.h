// A failed command or find as the CLI's JSON reports it.
#pragma once

#include <optional>
#include <string>

#include "base/errors.h"
#include "json.h"

namespace tolvane::cli {

struct Failure {
  std::string kind;
  std::optional<int> code;
  std::string text;
  std::string explanation;  // empty when the text says it all
  bool tableLimit = false;  // an overflow that --unlimited would not meet
};

/// error's kind, code and message, with the given plain-English explanation.
Failure FailureOf(const Error& error, std::string explanation = {});

/// null, or {"kind", "code", "text"} as docs/*.schema.json describe it.
Json FailureJson(const std::optional<Failure>& failure);

}  // namespace tolvane::cli
