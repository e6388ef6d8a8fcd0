// Runs a real search over bytes written to a file and compares the result
// with the literal model.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/search.h"
#include "support/reference_model.h"
#include "support/temp_dir.h"

namespace tolvane::testing {

/// Runs the search of method on path with observer, catching its error;
/// finds are the stored entries 1..min(count, 1000).
model::Outcome RunSearch(SearchMethod method, ScanState& state, const std::string& path,
                         SearchObserver& observer);

/// Expects the real outcome to equal the model's: count, stored entries,
/// error, and the counts passed to Found().
/// Searches bytes with a RecordingObserver (a real Pump per call, the stop
/// request set inside pump stopAtPump) and expects everything, the number of
/// pumps included, to match the model. Returns the real outcome.
model::Outcome CheckSearch(SearchMethod method, const std::vector<std::uint8_t>& bytes,
                           std::uint64_t stopAtPump = 0);

void ExpectMatchesModel(const model::Outcome& real, const model::Outcome& expected,
                        const std::vector<std::uint64_t>& realFoundCalls);

}  // namespace tolvane::testing
