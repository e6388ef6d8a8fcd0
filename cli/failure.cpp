/*
 * Copies an Error's fields into a Failure with tableLimit left false, and writes a Failure as JSON
 * without its explanation or tableLimit.
 */
#include "failure.h"

#include <utility>

namespace tolvane::cli {

Failure FailureOf(const Error& error, std::string explanation) {
  return {KindName(error.Kind()), error.Code(), MessageText(error.what()), std::move(explanation),
          false};
}

Json FailureJson(const std::optional<Failure>& failure) {
  if (!failure) return nullptr;
  return {{"kind", failure->kind},
          {"code", failure->code ? Json(*failure->code) : Json(nullptr)},
          {"text", failure->text}};
}

}  // namespace tolvane::cli
