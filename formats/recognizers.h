// The recognizer of every sound format, and the choice of them a search uses.
#pragma once

#include <memory>
#include <vector>

#include "scan/sound_format.h"
#include "scan/sound_recognizer.h"

namespace tolvane {

/// One recognizer for each format of the set, in SoundFormat order.
std::vector<std::unique_ptr<SoundRecognizer>> MakeRecognizers(FormatSet formats);

}  // namespace tolvane
