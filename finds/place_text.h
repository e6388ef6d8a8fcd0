// A find's place in words for a person: which container member it is and
// where it lies, names decoded rather than escaped as in an address (which
// AddressText() gives exactly, for commands that read it back).
#pragma once

#include <string>

#include "find_place.h"

namespace tolvane {

/// The name the innermost container member around the find gives its bytes
/// ("sound/items/airout.wav"), control bytes and broken UTF-8 as "%XX";
/// "" when no layer names its bytes.
std::string MemberPath(const FindPlace& place);

/// Where the find lies, its parts joined by " › ": file when not empty,
/// then each layer as its member path or "CODEC at OFFSET", then the offset
/// inside, left out when layers exist and it is 0. "1234",
/// "pak0.pk3 › sound/items/airout.wav", "pack.bin › gzip at 9 › 44".
std::string WhereText(const std::string& file, const FindPlace& place);

}  // namespace tolvane
