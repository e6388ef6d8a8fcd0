// The extension rule of the Save command, and the name the Finds window's
// Save offers.
#pragma once

#include <string>
#include <string_view>

#include "finds/find_place.h"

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

/// The name the Finds window's Save offers for the find at place of
/// sourceName, without a folder: the last component of its name (FindName:
/// its own, else the member holding it), after SaveFileName's rule
/// ("sound/items/airout.wav" gives "airout.wav", "drums" gives
/// "drums.wav"); without a name the name Save all gives it (PlaceFileName).
std::string OfferedFileName(const std::string& sourceName, const FindPlace& place,
                            std::string_view extension);

}  // namespace tolvane
