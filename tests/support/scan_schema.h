// The CLI's JSON output held against its documented schema.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tolvane::testing {

/// Whether output (what `scan --json` printed) is one line that
/// docs/scan-output.schema.json accepts; the validator's complaint if not.
::testing::AssertionResult MatchesScanSchema(const std::string& output);

/// The same for `extract --json --all | --numbers` and
/// docs/extract-all-output.schema.json.
::testing::AssertionResult MatchesExtractAllSchema(const std::string& output);
/// Whether every line of output (what `scan --unlimited --jsonl` printed)
/// is an object that docs/scan-lines.schema.json accepts.
::testing::AssertionResult MatchesScanLinesSchema(const std::string& output);

}  // namespace tolvane::testing
