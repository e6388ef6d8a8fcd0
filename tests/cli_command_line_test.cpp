// The declaration of the command line (cli/command_table.cpp) against
// itself, and the manual page, the bash completion and the README against
// it: a command or option added in one place and not in another fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/command_line.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using cli::CommandForm;
using cli::Form;
using cli::OptionDecl;
using cli::OptionId;
using testing::ReadText;
using Names = std::set<std::string>;

/// text with every run of white space made one space, without space at the ends.
std::string Squeezed(const std::string& text) {
  // Extraction with >> skips white space of any kind, line breaks included, so "a \n  b " becomes
  // "a b" and blank text becomes an empty string.
  std::istringstream in(text);
  std::string squeezed;
  for (std::string word; in >> word;) squeezed += (squeezed.empty() ? "" : " ") + word;
  return squeezed;
}

// The declared synopsis goes through the same squeezing as the text it is compared with, so
// indentation and line filling cannot make a difference.
std::vector<std::string> SqueezedSynopsis(cli::ValueStyle style) {
  std::vector<std::string> lines;
  for (const std::string& line : cli::Synopsis(style)) lines.push_back(Squeezed(line));
  return lines;
}

bool Offers(const CommandForm& command, OptionId id) {
  const auto offered = cli::OptionsOf(command);
  return std::find(offered.begin(), offered.end(), id) != offered.end();
}

/// A value each option with a value takes; a new one needs its own here.
std::string SampleValue(const OptionDecl& option) {
  // An option with a fixed set of choices takes its last one and needs no entry in the map below.
  if (!option.choices.empty()) return std::string(option.choices.back().name);
  const std::map<OptionId, std::string> samples = {{OptionId::Numbers, "1-2"},
                                                   {OptionId::Formats, "wave"},
                                                   {OptionId::Depth, "3"},
                                                   {OptionId::Cap, "64M"},
                                                   {OptionId::TotalCap, "8G"},
                                                   {OptionId::Jobs, "2"}};
  // An EXPECT, because ASSERT cannot be used in a function that returns a value. The lookup is
  // guarded a second time since at() would throw for a missing id.
  EXPECT_TRUE(samples.contains(option.id)) << option.name << " needs a sample value here";
  return samples.contains(option.id) ? samples.at(option.id) : "";
}

/// A command line of form: the command, each of its options (the first of
/// each required alternative), a value where one is taken, and operands.
std::vector<std::string> CommandLineOf(const CommandForm& command, const Form& form) {
  // The result follows the order command, options, operands. Optional slots are filled too, so the
  // line exercises the whole form.
  std::vector<std::string> args{std::string(command.name)};
  for (const cli::Slot& slot : form.slots) {
    const OptionDecl& option = cli::DeclaredOption(slot.options.front());
    args.emplace_back(option.name);
    if (!option.value.empty()) args.push_back(SampleValue(option));
  }
  // The operands' declared names stand in for real paths, which will do because the line is only
  // parsed, not run.
  for (const std::string_view operand : form.operands) args.emplace_back(operand);
  return args;
}

TEST(CliCommandLineTest, EachOptionIsDeclaredOnceAndEachUsedOneIsDeclared) {
  std::set<OptionId> ids;
  Names names;
  for (const OptionDecl& option : cli::OptionTable()) {
    // insert().second is false when the value was there already, which is how a repeated id or
    // name shows.
    EXPECT_TRUE(ids.insert(option.id).second) << option.name << " has the id of another";
    EXPECT_TRUE(names.insert(std::string(option.name)).second) << option.name << " twice";
  }
  // Runs after the option loop, since ids must be complete before uses are looked up in it.
  for (const CommandForm& command : cli::CommandTable()) {
    for (const Form& form : command.forms) {
      for (const cli::Slot& slot : form.slots) {
        for (const OptionId id : slot.options) {
          EXPECT_TRUE(ids.contains(id)) << command.name << " uses an undeclared option";
        }
      }
    }
  }
}

TEST(CliCommandLineTest, EveryFormIsReachedByItsOwnCommandLine) {
  for (const CommandForm& command : cli::CommandTable()) {
    for (const Form& form : command.forms) {
      const auto args = CommandLineOf(command, form);
      SCOPED_TRACE(::testing::PrintToString(args));
      const cli::Options options = cli::ParseOptions(args);
      // Addresses are compared, not contents: the parser must point into the table itself, and the
      // loops must hold references, as a copy would have another address.
      EXPECT_EQ(options.command, &command);
      EXPECT_EQ(options.form, &form);
      EXPECT_EQ(options.run, form.run);
      EXPECT_EQ(options.operands.size(), form.operands.size());
    }
  }
}

TEST(CliCommandLineTest, AnOptionGivenTwiceCountsOnceWithItsLastValue) {
  // Mixes the two spellings, "--method value" and "--method=value", to show that they set the same
  // option and the later one wins.
  EXPECT_EQ(cli::ParseOptions({"scan", "--method", "original", "--method=alternate", "f"}).method,
            SearchMethod::Alternate);
  // A repeated flag stays on instead of toggling, and the other flag between the two is kept.
  const auto twice = cli::ParseOptions({"extract", "--all", "--force", "--all", "f", "d"});
  EXPECT_TRUE(twice.all);
  EXPECT_TRUE(twice.force);
  // Only the last list is read, so an earlier one may be anything.
  const auto numbers =
      cli::ParseOptions({"extract", "--numbers", "x", "--numbers", "2-3", "f", "d"});
  // The unreadable "x" raised no error, and its value was replaced rather than added to: one range
  // is left.
  EXPECT_EQ(numbers.numbers.Ranges(), (std::vector<cli::FindNumbers::Range>{{2, 3}}));
}

// With requiredOnly false, a slot of either kind counts; with true, only one that the form cannot
// do without.
bool InSlots(const std::vector<cli::Slot>& slots, OptionId id, bool requiredOnly) {
  return std::any_of(slots.begin(), slots.end(), [&](const cli::Slot& slot) {
    return (slot.required || !requiredOnly) &&
           std::find(slot.options.begin(), slot.options.end(), id) != slot.options.end();
  });
}

// Puts an option that the command knows but the form lacks into an otherwise valid command line of
// that form, and expects the refusal that the table declares for it. Options that would lead the
// parser to another form are passed over, as no refusal is due for them.
TEST(CliCommandLineTest, AnOptionOfAnotherFormIsRefusedWithItsOwnMessage) {
  for (const CommandForm& command : cli::CommandTable()) {
    for (const Form& form : command.forms) {
      for (const OptionId id : cli::OptionsOf(command)) {
        // An option that selects a form moves the command line there.
        const bool selects = std::any_of(command.forms.begin(), command.forms.end(),
                                         [&](const Form& f) { return InSlots(f.slots, id, true); });
        // Skips options that are required in some form of the command, and those that this form
        // takes anyway.
        if (selects || InSlots(form.slots, id, false)) continue;
        const OptionDecl& option = cli::DeclaredOption(id);
        // So does one that turns the 64-bit engine on, as --unlimited does.
        cli::Options alone;
        // Applies the option to fresh Options to see its effect by itself. One with a value is not
        // tried, so alone then keeps its defaults.
        if (option.value.empty()) option.read(alone, "");
        if (alone.unlimited) continue;
        auto args = CommandLineOf(command, form);
        // Goes in right behind the command name, and its value behind it: command, option, value,
        // then the rest of the form.
        args.insert(args.begin() + 1, std::string(option.name));
        if (!option.value.empty()) args.insert(args.begin() + 2, SampleValue(option));
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto misplaced = std::find_if(command.misplaced.begin(), command.misplaced.end(),
                                            [&](const auto& m) { return m.option == id; });
        // ASSERT rather than EXPECT, because misplaced is dereferenced below and must not be the
        // end iterator.
        ASSERT_NE(misplaced, command.misplaced.end()) << "no message for " << option.name;
        try {
          cli::ParseOptions(args);
          ADD_FAILURE() << "taken";
        } catch (const cli::UsageError& error) {
          // One side is a std::string, so the texts are compared and not two pointers.
          EXPECT_EQ(error.what(), std::string(misplaced->message));
        }
      }
    }
  }
}

TEST(CliCommandLineTest, TheManualPageHasTheSynopsisAndAnEntryForEachCommandAndOption) {
  // Rendered as man does, as plain text, on one long line per synopsis form.
  const auto rendered = testing::RunProgram("groff",
                                            {"-man", "-Tascii", "-rLL=400n", "-P-c", "-P-b", "-P-u",
                                             TOLVANE_SOURCE_DIR "/data/man/tolvane-cli.1.in"},
                                            {{"LC_ALL", "C"}});
  // Nothing below has a meaning without the rendered text, so the test stops here when groff
  // fails.
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const std::string text = rendered.out;
  const auto synopsisAt = text.find("\nSYNOPSIS\n");
  ASSERT_NE(synopsisAt, std::string::npos);
  // The 10 is the length of "\nSYNOPSIS\n", eight letters and two line breaks, so the text starts
  // behind the heading and runs up to the next one.
  std::istringstream synopsis(
      text.substr(synopsisAt + 10, text.find("\nDESCRIPTION\n") - synopsisAt - 10));
  std::vector<std::string> lines;
  for (std::string line; std::getline(synopsis, line);) {
    if (!Squeezed(line).empty()) lines.push_back(Squeezed(line));
  }
  EXPECT_EQ(lines, SqueezedSynopsis(cli::ValueStyle::Name));

  // The source: each .TP entry's tag line and body, per section.
  std::map<std::string, std::map<std::string, std::string>> sections;  // section -> tag -> body
  std::istringstream source(ReadText(TOLVANE_SOURCE_DIR "/data/man/tolvane-cli.1.in"));
  std::string section;
  std::string* body = nullptr;
  for (std::string line; std::getline(source, line);) {
    // The page writes a hyphen as \-; with the backslash gone, option names can be matched as they
    // are typed.
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    if (line.starts_with(".SH ")) {
      section = line.substr(4);
      // Lines between a section heading and its first .TP belong to no entry, and must not be
      // added to the last one of the section before.
      body = nullptr;
    } else if (line == ".TP" && std::getline(source, line)) {
      // This is the tag line, read by the condition above after the replacement at the top of the
      // loop, so it needs its own.
      line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      // The pointer stays good while further entries are added, since a std::map does not move its
      // elements.
      body = &sections[section][line];
    } else if (body != nullptr) {
      *body += line + "\n";
    }
  }
  Names commands;
  // Drops the three characters in front of the name, as many as a macro like ".B " takes, so each
  // tag here must begin with such a prefix.
  for (const auto& [tag, text] : sections["COMMANDS"]) commands.insert(Squeezed(tag.substr(3)));
  Names declared;
  for (const CommandForm& command : cli::CommandTable()) declared.insert(std::string(command.name));
  EXPECT_EQ(commands, declared) << "the .TP entries under COMMANDS";

  std::map<std::string, std::string> options;  // --name -> tag and body
  // Takes in further parts after single hyphens, so a name of several words is matched whole and
  // not cut at its first hyphen.
  const std::regex longOption("--[a-z]+(-[a-z]+)*");
  for (const auto& [tag, text] : sections["OPTIONS"]) {
    // A tag may name several options; each of them gets the full tag and body as its entry.
    for (std::sregex_iterator it(tag.begin(), tag.end(), longOption), end; it != end; ++it) {
      options[it->str()] = tag + "\n" + text;
    }
  }
  Names documented;
  for (const auto& [name, entry] : options) documented.insert(name);
  Names expected;
  for (const OptionDecl& option : cli::OptionTable()) expected.insert(std::string(option.name));
  for (const cli::Action& action : cli::ActionTable()) {
    for (const auto name : action.names) {
      // Short names are left out because longOption collects only names with two hyphens.
      if (name.starts_with("--")) expected.insert(std::string(name));
    }
  }
  EXPECT_EQ(documented, expected) << "the .TP entries under OPTIONS";
  for (const OptionDecl& option : cli::OptionTable()) {
    SCOPED_TRACE(option.name);
    // An undocumented option gets an empty entry here, so the checks below fail with a message
    // instead of throwing.
    const std::string& entry = options[std::string(option.name)];
    if (!option.value.empty()) {
      // The placeholder for the value must appear in the entry just as the table spells it.
      EXPECT_NE(entry.find(option.value), std::string::npos) << entry;
    }
    Names serving;
    Names named;
    for (const CommandForm& command : cli::CommandTable()) {
      if (Offers(command, option.id)) serving.insert(std::string(command.name));
      // The word boundaries keep a command's name from being found inside a longer word.
      if (std::regex_search(entry, std::regex("\\b" + std::string(command.name) + "\\b"))) {
        named.insert(std::string(command.name));
      }
    }
    // An option that each command offers may say "All commands." in place of their names. Without
    // that sentence the entry still has to name them one by one.
    if (serving.size() == cli::CommandTable().size() &&
        entry.find("All commands.") != std::string::npos) {
      continue;
    }
    EXPECT_EQ(named, serving) << "the commands the entry names:\n" << entry;
  }
}

/// What the installed bash completion offers for the last of words.
Names Completions(const std::vector<std::string>& words) {
  // After -c and the script, bash takes the next argument as $0, here the completion file, and the
  // rest as the words typed. The last word is the one being completed: for three words COMP_CWORD
  // is 2. A file that cannot be sourced ends the script with status 9, which the check below
  // reports, so it cannot pass for an empty offer.
  const std::string script =
      "source /usr/share/bash-completion/bash_completion && source \"$0\" || exit 9\n"
      "COMP_WORDS=(\"$@\") COMP_CWORD=$(($# - 1)) COMP_LINE=\"$*\" COMP_POINT=${#COMP_LINE}\n"
      "COMPREPLY=()\n"
      "_tolvane_cli\n"
      "for word in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$word\"; done\n";
  std::vector<std::string> args{"-c", script,
                                TOLVANE_SOURCE_DIR "/data/completion/tolvane-cli.bash"};
  args.insert(args.end(), words.begin(), words.end());
  const auto result = testing::RunProgram("bash", args);
  EXPECT_EQ(result.status, 0) << result.err;
  Names offered;
  std::istringstream lines(result.out);
  // The script prints one offer per line; the set makes their order and any repeats irrelevant.
  for (std::string line; std::getline(lines, line);) offered.insert(line);
  return offered;
}

TEST(CliCommandLineTest, TheBashCompletionOffersWhatTheDeclarationHolds) {
  Names first;
  for (const CommandForm& command : cli::CommandTable()) first.insert(std::string(command.name));
  // Only the first name of an action is expected, so a completion that offers its other names as
  // well fails.
  for (const cli::Action& action : cli::ActionTable()) first.insert(std::string(action.names[0]));
  EXPECT_EQ(Completions({"tolvane-cli", ""}), first);
  for (const CommandForm& command : cli::CommandTable()) {
    SCOPED_TRACE(command.name);
    const std::string name(command.name);
    // The completion offers a bare "--" along with the declared options.
    Names options{"--"};
    for (const OptionId id : cli::OptionsOf(command))
      options.insert(std::string(cli::DeclaredOption(id).name));
    EXPECT_EQ(Completions({"tolvane-cli", name, "-"}), options);
    for (const OptionId id : cli::OptionsOf(command)) {
      const OptionDecl& option = cli::DeclaredOption(id);
      if (option.value.empty()) continue;
      Names values;
      for (const cli::Choice& choice : option.choices) values.insert(std::string(choice.name));
      // The empty last word asks for whatever may follow the option. For a value without fixed
      // choices the expected set is empty: nothing may be offered.
      EXPECT_EQ(Completions({"tolvane-cli", name, std::string(option.name), ""}), values)
          << option.name;
    }
  }
}

TEST(CliCommandLineTest, TheReadmeShowsTheSynopsisAndNamesEveryOption) {
  const std::string readme = ReadText(TOLVANE_SOURCE_DIR "/README.md");
  const auto start = readme.find("## The command-line driver\n");
  ASSERT_NE(start, std::string::npos);
  // Ends at the next heading of the same level. If there is none, find() gives npos and the length
  // is still larger than what is left, so substr() takes the rest.
  const std::string part = readme.substr(start, readme.find("\n## ", start + 1) - start);
  const auto block = part.find("```\n");
  ASSERT_NE(block, std::string::npos);
  // Skips the four characters of the opening fence and its line break. The fence must be bare:
  // with a language name behind it, the search would stop at a later one.
  std::istringstream code(part.substr(block + 4, part.find("```", block + 4) - block - 4));
  // A line that starts with white space continues the one before.
  std::vector<std::string> lines;
  for (std::string line; std::getline(code, line);) {
    // A line with leading space but nothing before it starts an entry of its own, as back() needs
    // a line to add to.
    if (line.starts_with(" ") && !lines.empty()) {
      lines.back() += " " + line;
    } else {
      lines.push_back(line);
    }
  }
  // Squeezing comes last, since the leading space it removes is what marks a continuation above.
  for (std::string& line : lines) line = Squeezed(line);
  EXPECT_EQ(lines, SqueezedSynopsis(cli::ValueStyle::Choices));
  for (const OptionDecl& option : cli::OptionTable()) {
    // The characters around the name may be neither lower-case letters nor hyphens, so a longer
    // option that begins with the same letters does not count as a description of this one.
    EXPECT_TRUE(std::regex_search(
        part, std::regex("(^|[^a-z-])" + std::string(option.name) + "([^a-z-]|$)")))
        << option.name << " is not described";
  }
}

}  // namespace
}  // namespace tolvane
