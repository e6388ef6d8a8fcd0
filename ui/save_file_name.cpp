/*
 * Completes a file name with a wave extension by comparing its last four bytes.
 */
#include "save_file_name.h"

#include <algorithm>

namespace tolvane {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string SaveFileName(const std::string& name) {
  // The length test also keeps substr in range; ".wav" alone becomes ".wav.wav".
  if (name.size() <= 4 || name.find('.') == std::string::npos) return name + ".wav";
  std::string last4 = name.substr(name.size() - 4);
  std::transform(last4.begin(), last4.end(), last4.begin(), AsciiUpper);
  return last4 == ".WAV" ? name : name + ".WAV";
}

}  // namespace tolvane
