/*
 * Builds a recognizer for every format first, then keeps those whose own Format() is in the
 * requested set, so the choice rests on what each recognizer reports and not on its place in the
 * list.
 */
#include "recognizers.h"

#include "formats/format_recognizers.h"

namespace tolvane {

Recognizers MakeRecognizers(FormatSet formats) {
  std::vector<std::unique_ptr<SoundRecognizer>> all;
  // One line per format, in SoundFormat order.
  all.push_back(MakeWaveRecognizer());
  all.push_back(MakeRifxRecognizer());
  all.push_back(MakeRf64Recognizer());
  all.push_back(MakeBw64Recognizer());
  all.push_back(MakeW64Recognizer());
  all.push_back(MakeAiffRecognizer());
  all.push_back(MakeAuRecognizer());
  all.push_back(MakeVocRecognizer());
  all.push_back(MakeCafRecognizer());
  all.push_back(MakeFlacRecognizer());
  all.push_back(MakeOggRecognizer());
  all.push_back(MakeMp3Recognizer());
  all.push_back(MakeMidiRecognizer());
  all.push_back(MakeXmiRecognizer());
  all.push_back(MakeMusRecognizer());
  all.push_back(MakeDmxRecognizer());
  all.push_back(MakeXmRecognizer());
  all.push_back(MakeItRecognizer());
  all.push_back(MakeModRecognizer());
  all.push_back(MakeSf2Recognizer());
  std::vector<std::unique_ptr<SoundRecognizer>> chosen;
  // Moving in list order keeps that order among the chosen; the rest are destroyed with the full
  // list on return, and an empty set gives an empty result.
  for (auto& recognizer : all) {
    if (formats.Has(recognizer->Format())) chosen.push_back(std::move(recognizer));
  }
  return chosen;
}

}  // namespace tolvane
