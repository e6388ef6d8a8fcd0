// The factories of the recognizers, one per format, each in a file of its own.
#pragma once

#include <memory>

#include "scan/sound_recognizer.h"

namespace tolvane {

std::unique_ptr<SoundRecognizer> MakeFlacRecognizer();
std::unique_ptr<SoundRecognizer> MakeOggRecognizer();
std::unique_ptr<SoundRecognizer> MakeMp3Recognizer();

}  // namespace tolvane
