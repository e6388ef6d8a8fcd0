/*
 * Words the errors: each constructor hands its kind and finished text to the Error base, so code
 * that catches an Error can read both without knowing the subclass. Helpers build the texts that
 * depend on a code, a list of names or a stage. MessageText() and KindName() work on the text and
 * the kind afterwards and need no error object.
 */
#include "errors.h"

namespace tolvane {
namespace {

std::string IoText(int code) {
  switch (code) {
    case 2: return "Datei nicht gefunden";
    case 3: return "Ungültiger Dateiname";
    case 4: return "Zu viele Dateien geöffnet";
    case 5: return "Dateizugriff verweigert";
    case 100: return "Lesen nach Dateiende (EOF)";
    case 101: return "Kapazität der Diskette/Festplatte erschöpft";
    // Codes without a wording of their own keep their number in the text: 103 gives "I/O-Fehler
    // 103".
    default: return "I/O-Fehler " + std::to_string(code);
  }
}

std::string ExistsText(const std::vector<std::string>& names) {
  constexpr std::size_t kNamed = 5;
  std::string text = "Datei existiert bereits: ";
  // At most five names are listed and the rest counted: seven names end in " und 2 weitere",
  // exactly five get no such ending.
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) {
    text += (i > 0 ? ", " : "") + names[i];
  }
  if (names.size() > kNamed) text += " und " + std::to_string(names.size() - kNamed) + " weitere";
  return text;
}

const char* ChangedText(ChangedError::Since since) {
  switch (since) {
    case ChangedError::Since::Listing: return "Datei wurde nach dem Auflisten ersetzt";
    case ChangedError::Since::Search: return "Datei wurde seit der Suche verändert";
    case ChangedError::Since::SearchStart: return "Datei wurde während der Suche verändert";
  }
  // Reached only by a value outside the enumeration. Without a default label, compilers can warn
  // when a new stage has no text.
  return "";
}

}  // namespace

IoError::IoError(int code, int systemError, std::string name)
    : Error(ErrorKind::Io, IoText(code), code, systemError, std::move(name)) {}
RangeError::RangeError() : Error(ErrorKind::Range, "Bereichsüberschreitung") {}
OverflowError::OverflowError() : Error(ErrorKind::Overflow, "Integer-Überlauf") {}
OutOfMemoryError::OutOfMemoryError() : Error(ErrorKind::Memory, "Speicher reicht nicht aus") {}
SameFileError::SameFileError()
    : Error(ErrorKind::SameFile, "Ziel ist die durchsuchte Datei selbst") {}
ChunkLengthError::ChunkLengthError()
    : Error(ErrorKind::ChunkLength, "Ungültige Chunk-Länge (negativ)") {}

UnrepairableError::UnrepairableError(const std::string& why)
    : Error(ErrorKind::Unrepairable, "Nicht reparierbar: " + why) {}

UndecodableError::UndecodableError(const std::string& why)
    : Error(ErrorKind::Undecodable, "Nicht dekodierbar: " + why) {}

// The base is initialized before since_, so its text must come from the parameter; the member has
// no value yet.
ChangedError::ChangedError(Since since, std::string now)
    : Error(ErrorKind::Changed, ChangedText(since)), since_(since), now_(std::move(now)) {}

// The text is built from names first; the move into names_ comes after the base is done, so the
// list is still whole when it is read.
ExistsError::ExistsError(std::vector<std::string> names)
    : Error(ErrorKind::Exists, ExistsText(names)), names_(std::move(names)) {}

bool IsLackOfMemory(const std::system_error& error) noexcept {
  return error.code() == std::errc::not_enough_memory ||
         error.code() == std::errc::resource_unavailable_try_again;
}

std::string MessageText(const std::string& text) {
  // Compared as unsigned, since char may be signed and the last byte of an umlaut would then count
  // as negative and get no full stop. A closing ")" (0x29) or "." (0x2E) is not above 0x2E and
  // leaves the text as it is.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    return text + ".";
  }
  return text;
}

const char* KindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Io: return "io";
    case ErrorKind::Range: return "range";
    case ErrorKind::Overflow: return "overflow";
    case ErrorKind::Memory: return "memory";
    case ErrorKind::SameFile: return "same-file";
    case ErrorKind::ChunkLength: return "chunk-length";
    case ErrorKind::Exists: return "exists";
    case ErrorKind::Unrepairable:
      return "unrepairable";
    case ErrorKind::Undecodable:
      return "undecodable";
    case ErrorKind::Changed:
      return "changed";
  }
  return "unknown";
}

}  // namespace tolvane
