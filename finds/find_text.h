// A find's details as short texts for a column, the same in the CLI and the
// Finds window. "-" stands for what is unknown or does not apply.
#pragma once

#include <string>

#include "find_details.h"

namespace tolvane {

/// The chunk's size in bytes, or "-" when its length field is cut off.
std::string SizeText(const FindDetails& find);
/// The form type, bytes outside printable ASCII as "?"; "-" when cut off.
std::string FormText(const FindDetails& find);
/// "PCM 16-bit 2 ch 44100 Hz", or "-" without a usable "fmt " chunk.
std::string FormatText(const FindDetails& find);
/// "1.500 s", or "-" when the frame count or the rate is unknown.
std::string DurationText(const FindDetails& find);

}  // namespace tolvane
