/*
 * Writes the output to a temporary file and has a Python child validate it line by line against a
 * schema. The callers differ in the shape they demand first: exactly one line, or one or more
 * whole lines. A line that is not JSON or breaks the schema raises in Python, which gives a
 * non-zero status and puts the reason on stderr.
 */
#include "support/scan_schema.h"

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tolvane::testing {
namespace {

// Debian's python3-jsonschema, whatever python3 comes first in PATH; each
// line of the output on its own.
constexpr const char* kValidate = R"(
import json, sys, jsonschema
validator = jsonschema.Draft7Validator(json.load(open(sys.argv[1])))
for line in open(sys.argv[2]):
    validator.validate(json.loads(line))
)";

::testing::AssertionResult MatchesSchema(const char* schema, const std::string& output) {
  const TempDir dir;
  const std::string file =
      dir.Write("output.json", std::vector<std::uint8_t>(output.begin(), output.end()));
  // After -c the script sees the schema as argv[1] and the file as argv[2]. RunProgram waits for
  // the end, so the folder outlives the child's reading.
  const ProgramResult result = RunProgram("/usr/bin/python3", {"-c", kValidate, schema, file});
  if (result.status != 0) return ::testing::AssertionFailure() << result.err << "\nin: " << output;
  return ::testing::AssertionSuccess();
}

/// A report that must be exactly one line of JSON.
::testing::AssertionResult MatchesOneLine(const char* schema, const std::string& output) {
  // The first newline must also be the last character: "{}\n" passes, while "{}\n{}\n" has its
  // first newline at 2 and not at 5.
  if (output.empty() || output.back() != '\n' || output.find('\n') != output.size() - 1) {
    return ::testing::AssertionFailure() << "not one line: " << output;
  }
  return MatchesSchema(schema, output);
}

}  // namespace

::testing::AssertionResult MatchesScanSchema(const std::string& output) {
  return MatchesOneLine(TOLVANE_SCAN_SCHEMA, output);
}

::testing::AssertionResult MatchesExtractAllSchema(const std::string& output) {
  return MatchesOneLine(TOLVANE_EXTRACT_ALL_SCHEMA, output);
}

::testing::AssertionResult MatchesScanLinesSchema(const std::string& output) {
  // Empty output must be refused here, since the script's loop would run over no lines and
  // succeed.
  if (output.empty() || output.back() != '\n') {
    return ::testing::AssertionFailure() << "not whole lines: " << output;
  }
  return MatchesSchema(TOLVANE_SCAN_LINES_SCHEMA, output);
}

}  // namespace tolvane::testing
