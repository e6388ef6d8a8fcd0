/*
 * Runs the built program and holds its JSON against a schema chosen by the output form: RunCli
 * covers --json, while ScanLines asks for --jsonl, checks that itself and then parses each line.
 */
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/scan_schema.h"

namespace tolvane::testing {

ProgramResult RunCli(const std::vector<std::string>& args, const ChildEnvironment& env) {
  ProgramResult result = RunProgram(TOLVANE_CLI, args, env);
  // The check for no arguments guards args[0] below, and a run that printed nothing has no
  // document to match. The compare is exact, so "--jsonl" alone returns here too.
  if (args.empty() || result.out.empty() ||
      std::find(args.begin(), args.end(), "--json") == args.end()) {
    return result;
  }
  if (args[0] == "scan") {
    EXPECT_TRUE(MatchesScanSchema(result.out)) << result.err;
  } else if (args[0] == "extract") {
    EXPECT_TRUE(MatchesExtractAllSchema(result.out)) << result.err;
  }
  return result;
}

std::vector<cli::Json> JsonLines(const std::string& output) {
  std::vector<cli::Json> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(cli::Json::parse(line));
  return lines;
}

std::vector<cli::Json> ScanLines(std::vector<std::string> args) {
  args.insert(args.begin(), {"scan", "--jsonl"});
  const ProgramResult scan = RunCli(args);
  // Expectations, since the fatal assertions work only in functions that return void.
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_TRUE(MatchesScanLinesSchema(scan.out));
  return JsonLines(scan.out);
}

}  // namespace tolvane::testing
