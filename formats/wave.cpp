// RIFF WAVE: the little-endian form of the IFF family.
#include "format_recognizers.h"
#include "iff_form.h"

namespace tolvane {

std::unique_ptr<SoundRecognizer> MakeWaveRecognizer() {
  return MakeIffFormRecognizer({SoundFormat::Wave, "RIFF", ByteOrder::Little, {{"WAVE", ""}}});
}

}  // namespace tolvane
