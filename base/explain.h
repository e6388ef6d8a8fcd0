// What an error means for the user, in plain English (the CLI prints it,
// the window program's error box adds it to its text), and file names made
// safe to print on a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors.h"

namespace tolvane {

/// The files a command works on: the searched file and, for extract, DEST.
struct CommandFiles {
  std::string source;
  std::string dest;  // empty when the command writes none of its own
};

/// One line saying which file the error concerns and why ("pack.bin is
/// 3.0 GiB; the table's offsets end at 2 GiB", "out.wav: destination is a
/// directory"). waveCount is the search's count when the error ended a
/// search. Names are ShownName()s.
std::string Explain(const Error& error, const CommandFiles& files, std::uint16_t waveCount = 0);

/// text (a note, a reason, anything but a file's name) with control
/// characters (a newline, an escape sequence) and backslashes written as
/// \n, \t, \xNN and \\, so that nothing reaches the terminal raw.
std::string Printable(std::string_view text);

/// A file's name as the program prints it in text and JSON alike: bytes
/// below 0x20, 0x7F, bytes that are not UTF-8 and "%" itself written as
/// %XX, as saved names and addresses write them (PercentEscaped). Valid
/// UTF-8 that reaches no terminal raw, and no two names print alike.
std::string ShownName(std::string_view name);

}  // namespace tolvane
