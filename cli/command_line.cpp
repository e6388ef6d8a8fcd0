// Reading a command line against the declaration (command_table.cpp).
#include "command_line.h"

#include <algorithm>
#include <utility>

namespace tolvane::cli {
namespace {

bool Given(const std::vector<OptionId>& given, OptionId id) {
  return std::find(given.begin(), given.end(), id) != given.end();
}

bool InForm(const Form& form, OptionId id) {
  return std::any_of(form.slots.begin(), form.slots.end(),
                     [id](const Slot& slot) { return Given(slot.options, id); });
}

/// The first form that has required slots and whose required slots the
/// given options all fill, else the first form.
const Form& ChooseForm(const CommandForm& command, const std::vector<OptionId>& given) {
  // One option is enough to fill a slot, since a slot lists alternatives.
  const auto filled = [&](const Slot& slot) {
    return std::any_of(slot.options.begin(), slot.options.end(),
                       [&](OptionId id) { return Given(given, id); });
  };
  for (const Form& form : command.forms) {
    const auto& slots = form.slots;
    // A form without required slots is passed over here: all_of would hold for it trivially and
    // hide the forms after it.
    if (std::any_of(slots.begin(), slots.end(), [](const Slot& slot) { return slot.required; }) &&
        std::all_of(slots.begin(), slots.end(),
                    [&](const Slot& slot) { return !slot.required || filled(slot); })) {
      return form;
    }
  }
  // Needs at least one form in the command, as front() of an empty list is undefined.
  return command.forms.front();
}

/// Raises UsageError when the options given do not go with form.
void RequireFitting(const CommandForm& command, const Form& form,
                    const std::vector<OptionId>& given) {
  for (const Slot& slot : form.slots) {
    std::vector<std::string_view> names;
    for (const OptionId id : slot.options) {
      if (Given(given, id)) names.push_back(DeclaredOption(id).name);
    }
    // The walk goes over the slot's options, so one option typed twice counts once, and the
    // message names the first two in slot order, not in the order typed.
    if (names.size() > 1) {
      throw UsageError(std::string(names[0]) + " and " + std::string(names[1]) +
                       " exclude each other");
    }
  }
  for (const Misplaced& misplaced : command.misplaced) {
    if (Given(given, misplaced.option) && !InForm(form, misplaced.option)) {
      throw UsageError(std::string(misplaced.message));
    }
  }
}

const CommandForm& FindCommand(const std::string& name) {
  const auto& table = CommandTable();
  const auto at = std::find_if(table.begin(), table.end(),
                               [&](const CommandForm& command) { return command.name == name; });
  // The result refers into the table, and ParseOptions keeps its address in the options, so the
  // table must outlive them.
  if (at == table.end()) throw UsageError("unknown command '" + name + "'");
  return *at;
}

}  // namespace

const OptionDecl& DeclaredOption(OptionId id) {
  const auto& table = OptionTable();
  // The search result is dereferenced unchecked, so each id passed in must have an entry in the
  // option table.
  return *std::find_if(table.begin(), table.end(),
                       [id](const OptionDecl& option) { return option.id == id; });
}

std::vector<OptionId> OptionsOf(const CommandForm& command) {
  std::vector<OptionId> offered;
  // Walking the option table instead of the forms lists an option once even when several forms
  // share it.
  for (const OptionDecl& option : OptionTable()) {
    if (std::any_of(command.forms.begin(), command.forms.end(),
                    [&](const Form& form) { return InForm(form, option.id); })) {
      offered.push_back(option.id);
    }
  }
  return offered;
}

// The first argument picks an action or a command. The others are read against the options of all
// the command's forms together, because the form can be chosen only once every option is known.
Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  if (args.empty()) throw UsageError("no command given");
  for (const Action& action : ActionTable()) {
    if (std::find(action.names.begin(), action.names.end(), args[0]) != action.names.end()) {
      // Arguments after an action are not looked at, and no command or form is set.
      options.run = action.run;
      return options;
    }
  }
  const CommandForm& command = FindCommand(args[0]);
  const std::vector<OptionId> offered = OptionsOf(command);
  std::vector<OptionId> given;
  std::vector<std::pair<const OptionDecl*, std::string>> readLast;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are too short to be options and count as operands.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // An option that takes no value matches only by its exact name, so writing "=" after it makes
    // it unknown.
    const auto match = std::find_if(offered.begin(), offered.end(), [&](OptionId id) {
      const OptionDecl& option = DeclaredOption(id);
      return arg == option.name ||
             (!option.value.empty() && arg.starts_with(std::string(option.name) + "="));
    });
    if (match == offered.end()) {
      throw UsageError("unknown option '" + arg + "' for " + std::string(command.name));
    }
    const OptionDecl& option = DeclaredOption(*match);
    std::string value;
    // Only the "=" spelling is longer than the name: in --formats=ogg the name has 9 characters,
    // so the value starts at index 10.
    if (arg.size() > option.name.size()) {
      value = arg.substr(option.name.size() + 1);
    } else if (!option.value.empty()) {
      if (++i == args.size()) {
        throw UsageError(std::string(option.name) + " needs " + std::string(option.needs));
      }
      // The next argument becomes the value whatever it looks like, even "--" or another option's
      // name.
      value = args[i];
    }
    if (option.readLast) {
      // As with every option, the last one given counts.
      const auto earlier = std::find_if(readLast.begin(), readLast.end(),
                                        [&](const auto& read) { return read.first == &option; });
      if (earlier != readLast.end()) readLast.erase(earlier);
      readLast.emplace_back(&option, std::move(value));
    } else {
      option.read(options, value);
    }
    if (!Given(given, option.id)) given.push_back(option.id);
  }
  // Read after the loop, these options see what the others have set, wherever they stood on the
  // line.
  for (const auto& [option, value] : readLast) option->read(options, value);
  // An option that turns the 64-bit engine on (--formats ogg) chooses the
  // forms of the engine as --unlimited does.
  if (options.unlimited && Given(offered, OptionId::Unlimited) &&
      !Given(given, OptionId::Unlimited)) {
    // From here on it counts as typed, so RequireFitting also refuses another given option that
    // shares its slot.
    given.push_back(OptionId::Unlimited);
  }
  const Form& form = ChooseForm(command, given);
  RequireFitting(command, form, given);
  // The operand count depends on the form, so it is checked last; one operand where two are wanted
  // reads "takes 2 operands, got 1".
  const std::size_t wanted = form.operands.size();
  if (options.operands.size() != wanted) {
    throw UsageError(std::string(command.name) + " takes " + std::to_string(wanted) + " operand" +
                     (wanted == 1 ? "" : "s") + ", got " + std::to_string(options.operands.size()));
  }
  options.command = &command;
  options.form = &form;
  options.run = form.run;
  return options;
}

}  // namespace tolvane::cli
