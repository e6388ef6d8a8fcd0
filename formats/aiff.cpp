// AIFF and its compressed variant AIFF-C: FORM chunks, big-endian.
#include "format_recognizers.h"
#include "iff_form.h"

namespace tolvane {

std::unique_ptr<SoundRecognizer> MakeAiffRecognizer() {
  return MakeIffFormRecognizer(
      {SoundFormat::Aiff, "FORM", ByteOrder::Big, {{"AIFF", ""}, {"AIFC", "aifc"}}});
}

}  // namespace tolvane
