// The command line of tolvane-cli, declared once: the commands, the forms of
// each (one synopsis line and the function that runs it), the options and
// their help. The parser, --help, and the tests that hold the manual page,
// the bash completion and the README to it all read this one declaration;
// a new option is one entry in OptionTable() and its place in the forms of
// the commands it serves (command_table.cpp).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace tolvane::cli {

/// Names an option of OptionTable() in the forms.
enum class OptionId {
  Method,
  Json,
  Details,
  All,
  Numbers,
  Force,
  SkipExisting,
  Unlimited,
  Jsonl,
  Formats,
  Repair,
  AsWav,
  Deep,
  Depth,
  Cap,
  TotalCap,
  Streams,
  Follow,
  Jobs,
  KeepFolders
};

/// A fixed value an option takes, with its line of help.
struct Choice {
  std::string_view name;
  std::string_view help;
};

/// An option as declared once: its name, its value, its help and how it is
/// read into Options.
struct OptionDecl {
  OptionId id;
  std::string_view name;  // "--method"
  /// The value's name ("LIST"), empty for a switch. An option with a value
  /// takes it as the next argument or after "=".
  std::string_view value{};
  /// The values it takes; empty when it takes any text (or none).
  std::vector<Choice> choices{};
  /// What the option does, for --help; its lines are joined by "\n". Empty
  /// when each choice has its own help.
  std::string_view help{};
  /// The end of "--numbers needs ..." when the value is missing.
  std::string_view needs{};
  /// Stores the value (or the switch) in options; raises UsageError for a
  /// value it does not take.
  void (*read)(Options& options, const std::string& value) = nullptr;
  /// Read after every other option, as its meaning depends on them.
  bool readLast = false;
};

/// One bracketed place of a synopsis line: an option, or alternatives that
/// exclude each other (--all | --numbers).
struct Slot {
  std::vector<OptionId> options;
  /// A required slot selects its form: the command takes the form whose
  /// required slots the command line fills, or else its first form.
  bool required = false;
};

/// One way to call a command: a line of the synopsis.
struct Form {
  std::vector<Slot> slots;
  std::vector<std::string_view> operands;  // "FILE", "NUMBER", "DEST"
  Runner run;
};

/// An option given that belongs to another form of the command, and why it
/// does not go with this one.
struct Misplaced {
  OptionId option;
  std::string_view message;
};

/// A command with the forms it takes and why an option of another form does
/// not fit.
struct CommandForm {
  std::string_view name;
  std::string_view help;  // for --help; lines joined by "\n"
  std::vector<Form> forms;
  /// In the order they are checked; every option that some form of the
  /// command lacks has one.
  std::vector<Misplaced> misplaced{};
};

/// An argument that is the whole command line: --help, --version.
struct Action {
  std::vector<std::string_view> names;  // the first is the one shown
  Runner run;
};

/// Every option, once, in the order --help lists them.
const std::vector<OptionDecl>& OptionTable();
/// The option of OptionTable() with that id.
const OptionDecl& DeclaredOption(OptionId id);
const std::vector<CommandForm>& CommandTable();
const std::vector<Action>& ActionTable();

/// The options that some form of command takes, in OptionTable() order.
std::vector<OptionId> OptionsOf(const CommandForm& command);

/// Parses argv (without the program's name) against the declaration;
/// raises UsageError, with the message the user sees, for anything else.
Options ParseOptions(const std::vector<std::string>& args);

/// How a synopsis shows an option's value: the choices (original|alternate),
/// as --help and the README do, or the value's name (METHOD), as the manual
/// page does.
enum class ValueStyle { Choices, Name };

/// One line per form, then the actions' line, each unwrapped and without
/// padding: "tolvane-cli scan [--method original|alternate] [--json] ... FILE".
std::vector<std::string> Synopsis(ValueStyle style);

/// The --help text, also printed after a usage error.
const std::string& UsageText();

}  // namespace tolvane::cli
