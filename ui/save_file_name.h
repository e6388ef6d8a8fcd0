// The extension rule of the Save command.
#pragma once

#include <string>

namespace tolvane {

/// The name a find is saved under, for the name the save dialog returned
/// (bytes; every "." of the path counts, directories included):
/// - at most 4 bytes, or no "." anywhere: the name + ".wav";
/// - ending in ".wav" in any ASCII case: the name unchanged;
/// - otherwise: the name + ".WAV" ("x.txt" gives "x.txt.WAV").
std::string SaveFileName(const std::string& name);

}  // namespace tolvane
