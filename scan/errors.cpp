/*
 * Gives each kind of error its German message and a short English name. The constructors hand kind
 * and text to Error, and IoError passes its code along too.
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
    // Codes without a text of their own keep their number: 131, thrown for a negative offset,
    // reads "I/O-Fehler 131".
    default: return "I/O-Fehler " + std::to_string(code);
  }
}

}  // namespace

IoError::IoError(int code) : Error(ErrorKind::Io, IoText(code), code) {}
RangeError::RangeError() : Error(ErrorKind::Range, "Bereichsüberschreitung") {}
OverflowError::OverflowError() : Error(ErrorKind::Overflow, "Integer-Überlauf") {}
OutOfMemoryError::OutOfMemoryError() : Error(ErrorKind::Memory, "Speicher reicht nicht aus") {}
SameFileError::SameFileError()
    : Error(ErrorKind::SameFile, "Ziel ist die durchsuchte Datei selbst") {}
ChunkLengthError::ChunkLengthError()
    : Error(ErrorKind::ChunkLength, "Ungültige Chunk-Länge (negativ)") {}

std::string MessageText(const std::string& text) {
  // Compares byte values: "gefunden" gets a full stop, while "(EOF)" does not, as ")" sorts before
  // ".". Unsigned, so that a text ending in a UTF-8 umlaut gets one too.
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
  }
  return "unknown";
}

}  // namespace tolvane
