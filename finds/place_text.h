// A find's place in words for a person: what it is called and where it
// lies, names decoded rather than escaped as in an address (which
// AddressText() gives exactly, for commands that read it back).
#pragma once

#include <string>

#include "find_place.h"

namespace tolvane {

/// What the find is called: its own name (a WAD lump's, a bank sample's, a
/// module's title: FindPlace::name), else the name the innermost container
/// member around it gives its bytes ("sound/items/airout.wav"); control
/// bytes and broken UTF-8 as "%XX"; "" when nothing names it.
std::string FindName(const FindPlace& place);

/// Where the find lies, its parts joined by " › ": file when not empty,
/// then each layer as its member path or "CODEC at OFFSET", then the offset
/// inside, left out when layers exist and it is 0. "1234",
/// "pak0.pk3 › sound/items/airout.wav", "pack.bin › gzip at 9 › 44".
std::string WhereText(const std::string& file, const FindPlace& place);

}  // namespace tolvane
