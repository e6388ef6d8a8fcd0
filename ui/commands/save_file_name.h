// The extension rule of the Save command.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

/// The name a find is saved under, for the name the save dialog returned
/// (bytes; every "." of the path counts, directories included), with the
/// extension of its format (".wav" for every wave):
/// - at most as long as the extension, or no "." anywhere: the name + the
///   extension;
/// - ending in the extension in any ASCII case: the name unchanged;
/// - otherwise: the name + the extension in upper case ("x.txt" gives
///   "x.txt.WAV").
std::string SaveFileName(const std::string& name, std::string_view extension = ".wav");

}  // namespace tolvane
