#include "recognizers.h"

#include "format_recognizers.h"

namespace tolvane {

std::vector<std::unique_ptr<SoundRecognizer>> MakeRecognizers(FormatSet formats) {
  std::vector<std::unique_ptr<SoundRecognizer>> all;
  // One line per format, in SoundFormat order.
  std::vector<std::unique_ptr<SoundRecognizer>> chosen;
  for (auto& recognizer : all) {
    if (formats.Has(recognizer->Format())) chosen.push_back(std::move(recognizer));
  }
  return chosen;
}

}  // namespace tolvane
