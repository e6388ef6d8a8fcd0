// RIFX WAVE: RIFF WAVE with every number big-endian.
#include "format_recognizers.h"
#include "iff_form.h"

namespace tolvane {

std::unique_ptr<SoundRecognizer> MakeRifxRecognizer() {
  return MakeIffFormRecognizer({SoundFormat::Rifx, "RIFX", ByteOrder::Big, {{"WAVE", ""}}});
}

}  // namespace tolvane
