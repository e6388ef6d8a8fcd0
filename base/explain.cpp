/*
 * Turns an error and the command's file names into one line of English. Explain() chooses by kind;
 * I/O errors go on to ExplainIo(), which first settles whether the source or the destination is
 * meant and then words the code, and changed files go to ExplainChange(). Some answers ask the
 * file system again, so they describe the files as they are when the line is made, not when the
 * error arose. File names pass through ShownName() before they enter the line.
 */
#include "explain.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "percent_escape.h"

namespace tolvane {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat status {};
  // stat() follows symbolic links, so a link to a directory counts as one.
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Exists(const std::string& path) {
  struct stat status {};
  // Also false when the path cannot be examined, for instance below a folder that may not be
  // entered.
  return ::stat(path.c_str(), &status) == 0;
}

std::string Gib(std::int64_t bytes) {
  char text[32];
  // The divisor is 2^30, so 3221225472 bytes read "3.0 GiB".
  std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
  return text;
}

/// The file an I/O error is about: the destination when the source is
/// there to read and the code is one of writing or of naming a file.
bool AboutDestination(int code, const CommandFiles& files) {
  if (files.dest.empty()) return false;
  // Only a write fills a disk; only opening a FIFO for writing finds no reader.
  if (code == 101 || code == 1000 + ENXIO) return true;
  // These codes can come from either file. When the source is still there, the error is put down
  // to the destination.
  return (code == 2 || code == 3 || code == 5) && Exists(files.source);
}

std::string ExplainIo(const Error& error, const CommandFiles& given) {
  // An error without a code becomes 0, which ends in the general "input/output error" below.
  const int code = error.Code().value_or(0);
  // An error that names its own file is about one the command made or
  // would have written: a folder or a file below the one saved into.
  const CommandFiles files =
      error.Name().empty() ? given : CommandFiles{given.source, error.Name()};
  const bool dest = !error.Name().empty() || AboutDestination(code, files);
  const std::string name = ShownName(dest ? files.dest : files.source);
  const std::string role = dest ? "destination " : "";
  // This case and the next share code 3 with a missing directory. Only the errno tells them apart,
  // so both must be tested before the switch words code 3 in general terms.
  if (dest && code == 3 && error.SystemError() == ELOOP) {
    return name + ": is a symbolic link, which saving never follows";
  }
  if (dest && code == 3 && error.SystemError() == ENOTDIR && !error.Name().empty()) {
    return name + ": is not a folder";
  }
  switch (code) {
    case 2:
      return name + ": no such file";
    case 3:
      return name + ": the " + role + "directory does not exist or the name is not valid";
    case 4:
      return name + ": too many files are open";
    case 5:
      // Code 5 covers a directory opened as a file as well as missing rights, so the path is
      // looked at again to tell which.
      if (IsDirectory(dest ? files.dest : files.source))
        return name + ": " + role + "is a directory";
      return name + ": permission denied (" + role + "not " + (dest ? "writable" : "readable") +
             ")";
    case 100:
      return name + ": the file ends before the chunk does";
    case 101:
      // A full disk and a file-size limit both arrive as code 101; the errno separates them.
      if (error.SystemError() == EFBIG) {
        return name + ": the file is larger than the file-size limit allows";
      }
      return name + ": no space left on the device";
    case 103:
      return name + ": the file was closed under the command";
    case 131:
      return name + ": a chunk's length points before the start of the file";
    case 1000 + ENXIO:
      return name + ": a FIFO that no program reads from";
    default:
      // Codes above 1000 carry an errno as 1000 plus its value: 1005 is worded by strerror(5).
      if (code > 1000) return name + ": " + std::strerror(code - 1000);
      return name + ": input/output error";
  }
}

std::string ExplainChange(const Error& error, const std::string& source) {
  // The cast gives null when only the Error base was kept, as in a copy by value. The kind is
  // still Changed then, but stage and detail are gone, so the text for Search is used.
  const auto* changed = dynamic_cast<const ChangedError*>(&error);
  const std::string now = changed != nullptr ? changed->Now() : "";
  switch (changed != nullptr ? changed->When() : ChangedError::Since::Search) {
    case ChangedError::Since::Listing:
      return source + ": was replaced after its folder was listed" +
             (now.empty() ? "" : " (now " + now + ")") + "; it is not searched";
    case ChangedError::Since::Search:
      return source + ": changed since it was searched; nothing is read from it again";
    case ChangedError::Since::SearchStart:
      return source + ": " + (now.empty() ? "changed" : now) +
             " during the search; its finds may not be all there are";
  }
  return source;
}

}  // namespace

std::string Explain(const Error& error, const CommandFiles& files, std::uint16_t waveCount) {
  const std::string source = ShownName(files.source);
  switch (error.Kind()) {
    case ErrorKind::Io:
      return ExplainIo(error, files);
    case ErrorKind::Range:
      return "the wave number must be between 1 and 1000";
    // One kind stands for three causes, tried in turn: the file's size, then the number of finds,
    // and a chunk length when neither fits.
    case ErrorKind::Overflow: {
      struct stat status {};
      if (::stat(files.source.c_str(), &status) == 0 &&
          status.st_size > std::numeric_limits<std::int32_t>::max()) {
        return source + " is " + Gib(status.st_size) + "; the table's offsets end at 2 GiB";
      }
      // CountFind() throws at the 65536th find and leaves the count at 65535, so this value marks
      // a table that ran over.
      if (waveCount == std::numeric_limits<std::uint16_t>::max()) {
        return source + " holds more than 65 535 finds";
      }
      return source + ": a chunk's length points past 2 GiB";
    }
    case ErrorKind::Memory:
      return "not enough memory for " + source;
    case ErrorKind::SameFile:
      return ShownName(files.dest) + " is the searched file " + source + " itself";
    case ErrorKind::ChunkLength:
      return source + ": the chunk's length field is negative";
    case ErrorKind::Exists:
      return ShownName(files.dest) + " exists and is kept (--force replaces files)";
    case ErrorKind::Unrepairable:
      return source +
             ": the find is not a RIFF WAVE or AIFF sound with a format chunk and the "
             "header of its data, which a repair needs";
    case ErrorKind::Undecodable:
      return source + ": the find cannot be decoded, so it cannot be saved as a wave";
    case ErrorKind::Changed:
      return ExplainChange(error, source);
  }
  return source;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // With a signed char, bytes from 0x80 up would be negative and pass for control characters; as
    // unsigned they reach the last branch and UTF-8 text stays readable.
    const auto byte = static_cast<unsigned char>(c);
    // Doubled so that a backslash followed by n in the text cannot be taken for an escaped
    // newline.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      // An escape takes four characters and the closing zero, as in \x1b for byte 27.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

// Escaping "%" too keeps names apart: a newline prints as %0A, while a name that holds the
// characters %0A prints as %250A.
std::string ShownName(std::string_view name) { return PercentEscaped(name, "%"); }

}  // namespace tolvane
