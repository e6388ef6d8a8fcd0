/*
 * Each function turns one field that may be absent or empty into column text, with "-" in its
 * place rather than a number that could pass for real.
 */
#include "find_text.h"

#include <cstdio>

#include "wave_codecs.h"

namespace tolvane {

std::string SizeText(const FindDetails& find) {
  return find.size ? std::to_string(*find.size) : "-";
}

std::string FormText(const FindDetails& find) {
  if (find.form.empty()) return "-";
  std::string text = find.form;
  for (char& c : text) {
    // Where char is signed, bytes from 0x80 up are negative and the first test catches them.
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return text;
}

std::string FormatText(const FindDetails& find) {
  return find.format ? FormatText(*find.format) : "-";
}

std::string DurationText(const FindDetails& find) {
  if (!find.seconds) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", *find.seconds);
  return text;
}

}  // namespace tolvane
