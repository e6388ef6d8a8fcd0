// --help, made from the declaration (command_table.cpp).
#include <algorithm>
#include <sstream>

#include "command_line.h"

namespace tolvane::cli {
namespace {

constexpr std::string_view kProgram = "tolvane-cli ";
// Seven characters wide, like the seven blanks that stand in for it from the second synopsis line
// on, so the program names line up; change both together.
constexpr std::string_view kUsageStart = "usage: ";
/// Synopsis lines wrap before a slot that would pass this column; the
/// operands stay on the line of the last slot.
constexpr std::size_t kWidth = 80;
/// Where the help of an option starts.
constexpr std::size_t kOptionColumn = 20;

const char* const kExitStatus =
    "Exit status: 0 success, 1 the search or copy failed (for several finds: any\n"
    "of them; the others are saved) or the find cannot be played (no audio\n"
    "device, not a wave that can be decoded), 2 wrong usage, 130 stopped by\n"
    "Ctrl-C, SIGTERM or SIGHUP (scan lists the finds so far; extract and play\n"
    "leave nothing behind but the files of several finds already saved).\n";

std::string OptionText(const OptionDecl& option, ValueStyle style) {
  std::string text(option.name);
  if (option.value.empty()) return text;
  text += ' ';
  if (style == ValueStyle::Choices && !option.choices.empty()) {
    for (const Choice& choice : option.choices) {
      // Compares addresses, not names, to leave out the bar before the first choice, so the loop
      // has to bind by reference.
      if (&choice != &option.choices.front()) text += '|';
      text += choice.name;
    }
  } else {
    text += option.value;
  }
  return text;
}

std::string SlotText(const Slot& slot, ValueStyle style) {
  std::string text;
  for (const OptionId id : slot.options) {
    if (!text.empty()) text += " | ";
    text += OptionText(DeclaredOption(id), style);
  }
  // Brackets win over parentheses: an optional slot of two options gives [a | b], a required one
  // (a | b), and a required single option stands bare.
  if (!slot.required) return "[" + text + "]";
  return slot.options.size() > 1 ? "(" + text + ")" : text;
}

std::string OperandText(const Form& form) {
  std::string text;
  for (const std::string_view operand : form.operands) {
    text += ' ';
    text += operand;
  }
  return text;
}

std::string ActionLine() {
  std::string text(kProgram);
  for (const Action& action : ActionTable()) {
    if (&action != &ActionTable().front()) text += " | ";
    text += action.names.front();
  }
  return text;
}

/// text with every line after the first indented to column.
std::string Indented(std::string_view text, std::size_t column) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '\n') out.append(column, ' ');
  }
  return out;
}

/// name, padded to column, then help.
std::string HelpEntry(std::string name, std::string_view help, std::size_t column) {
  // A name that fills the column still gets one blank: 25 characters with column 20 are padded to
  // 26, where the help starts, while its later lines indent to 20.
  name.resize(std::max(name.size() + 1, column), ' ');
  return name + Indented(help, column) + "\n";
}

std::string MakeUsageText() {
  std::size_t nameWidth = 0;
  for (const CommandForm& command : CommandTable()) {
    nameWidth = std::max(nameWidth, command.name.size());
  }
  std::ostringstream text;
  std::string_view start = kUsageStart;
  for (const CommandForm& command : CommandTable()) {
    for (const Form& form : command.forms) {
      std::string name(command.name);
      name.resize(nameWidth, ' ');
      std::string line = std::string(start) + std::string(kProgram) + name;
      // The column of the first slot. With names 7 wide the line so far has 7 + 12 + 7 = 26
      // characters, so indent is 27; a wrapped line starts with 26 blanks because the append below
      // adds the separating one.
      const std::size_t indent = line.size() + 1;
      bool first = true;
      for (const Slot& slot : form.slots) {
        const std::string slotText = SlotText(slot, ValueStyle::Choices);
        // The first slot never wraps, since that would leave a line with nothing but the command.
        // At 70 characters a slot of 9 just fits (70 + 1 + 9 = 80) and one of 10 moves down.
        if (!first && line.size() + 1 + slotText.size() > kWidth) {
          text << line << "\n";
          line = std::string(indent - 1, ' ');
        }
        line += ' ' + slotText;
        first = false;
      }
      text << line << OperandText(form) << "\n";
      start = std::string_view("       ");
    }
  }
  text << "       " << ActionLine() << "\n\n";
  for (const CommandForm& command : CommandTable()) {
    text << HelpEntry(std::string(command.name), command.help, nameWidth + 2);
  }
  for (const OptionDecl& option : OptionTable()) {
    // An option without help of its own is explained choice by choice, one entry each.
    if (option.help.empty()) {
      for (const Choice& choice : option.choices) {
        text << HelpEntry(std::string(option.name) + " " + std::string(choice.name), choice.help,
                          kOptionColumn);
      }
    } else {
      text << HelpEntry(OptionText(option, ValueStyle::Name), option.help, kOptionColumn);
    }
  }
  text << kExitStatus;
  return text.str();
}

}  // namespace

// Unlike the help text, this neither pads names nor wraps: each form is one string, and the action
// line comes last.
std::vector<std::string> Synopsis(ValueStyle style) {
  std::vector<std::string> lines;
  for (const CommandForm& command : CommandTable()) {
    for (const Form& form : command.forms) {
      std::string line = std::string(kProgram) + std::string(command.name);
      for (const Slot& slot : form.slots) line += " " + SlotText(slot, style);
      lines.push_back(line + OperandText(form));
    }
  }
  lines.push_back(ActionLine());
  return lines;
}

const std::string& UsageText() {
  // Built once, on the first call, even when threads race to it; later calls return the same
  // string.
  static const std::string text = MakeUsageText();
  return text;
}

}  // namespace tolvane::cli
