// Fast position tests for the two searches: vector compares pick candidate
// positions, a full compare confirms them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane {

/// Length of a RIFF WAVE file header as the original search matches it:
/// "RIFF", four bytes of any value, "WAVE".
inline constexpr std::size_t kHeaderLength = 12;

/// The first i < positions with "RIFF" at data[i] and "WAVE" at data[i + 8],
/// or positions if there is none. data must hold positions + 11 bytes.
std::size_t FindRiffWave(const std::uint8_t* data, std::size_t positions) noexcept;

/// The first i < positions with "RIFF" at data[i], or positions if there is
/// none. data must hold positions + 3 bytes.
std::size_t FindRiff(const std::uint8_t* data, std::size_t positions) noexcept;

}  // namespace tolvane
