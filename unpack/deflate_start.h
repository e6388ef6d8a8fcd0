// A look at the first block header of raw deflate data, far cheaper than a
// trial decode: most chance bytes fail it.
#pragma once

#include <cstdint>
#include <span>

namespace tolvane {

/// Whether deflate data may start with bytes: false only where zlib's
/// inflate would fail on the first block's header (reserved block type, a
/// stored block whose length and its complement differ, a dynamic block
/// with too many length or distance codes, or a code-length code that is
/// over-subscribed or incomplete, a fixed-code block whose first symbols
/// hold an unused code or reach back before the stream's start). Bytes too
/// few to tell pass.
bool DeflateMayStart(std::span<const std::uint8_t> bytes);

}  // namespace tolvane
