/*
 * Works out file names from text alone, without looking at the disk; the name offered for a find
 * passes through the same extension rule as a name the user typed.
 */
#include "save_file_name.h"

#include <algorithm>

#include "finds/place_text.h"
#include "save/save_finds.h"

namespace tolvane {
namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names stay intact.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  return upper;
}

}  // namespace

std::string SaveFileName(const std::string& name, std::string_view extension) {
  // The length test also keeps the subtraction below from wrapping around.
  if (name.size() <= extension.size() || name.find('.') == std::string::npos)
    return name + std::string(extension);
  const std::string upper = Upper(extension);
  return Upper(std::string_view(name).substr(name.size() - extension.size())) == upper
             ? name
             : name + upper;
}

std::string OfferedFileName(const std::string& sourceName, const FindPlace& place,
                            std::string_view extension) {
  const std::string name = FindName(place);
  // As ZIP writers on any system separate the components.
  const std::string last = name.substr(name.find_last_of("/\\") + 1);
  // Empty for a name such as "sound/"; without a separator, npos + 1 wraps to 0 and keeps the
  // whole name.
  if (last.empty()) return PlaceFileName(sourceName, place, extension);
  return SaveFileName(last, extension);
}

}  // namespace tolvane
