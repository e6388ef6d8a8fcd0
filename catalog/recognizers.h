// The recognizer of every sound format, and the choice of them a search uses.
#pragma once

#include <memory>
#include <vector>

#include "base/sound_format.h"
#include "plugin/sound_recognizer.h"

namespace tolvane {

/// One recognizer for each format of the set, in SoundFormat order.
Recognizers MakeRecognizers(FormatSet formats);

}  // namespace tolvane
