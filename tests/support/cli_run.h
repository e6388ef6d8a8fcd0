// tolvane-cli as the CLI tests run it: the built program, and its JSON
// output held against the documented schemas.
#pragma once

#include <string>
#include <vector>

#include "cli/json.h"
#include "support/run_program.h"

namespace tolvane::testing {

/// Runs the built tolvane-cli with args, env added to its environment.
/// Whatever a scan or an extract prints with --json must match its schema
/// (a failed match fails the test and the result is returned all the same).
ProgramResult RunCli(const std::vector<std::string>& args, const ChildEnvironment& env = {});

/// Each line of output parsed as JSON.
std::vector<cli::Json> JsonLines(const std::string& output);

/// The lines `scan --jsonl` prints with args, expecting it to succeed and
/// every line to match the lines' schema.
std::vector<cli::Json> ScanLines(std::vector<std::string> args);

}  // namespace tolvane::testing
