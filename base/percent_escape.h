// Names from inside files (a ZIP member's, a searched file's) written so
// that no control byte or broken UTF-8 reaches a terminal, a JSON text or a
// file name: one escaping for stream addresses and saved names alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

/// Whether byte is always written as "%XX": below 0x20, or 0x7F.
bool IsControlByte(unsigned char byte) noexcept;

/// text with control bytes (IsControlByte), bytes that are not part of
/// valid UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing past
/// U+10FFFF) and the bytes listed in also written as "%XX" (two upper-case
/// hex digits); every other byte stands for itself, so the result is valid
/// UTF-8 and stays readable. The result is cut to at most limit bytes,
/// between characters: never inside a UTF-8 sequence or an escape.
std::string PercentEscaped(std::string_view text, std::string_view also = {},
                           std::size_t limit = std::string::npos);

}  // namespace tolvane
