#include "engine/window_headers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using Data = std::vector<std::uint8_t>;

/// Where the literal walk finds "RIFF", 4 bytes, "WAVE" among positions.
std::vector<std::size_t> Literal(const Data& data, std::size_t positions) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < positions; ++i) {
    if (std::string(data.begin() + i, data.begin() + i + 4) == "RIFF" &&
        std::string(data.begin() + i + 8, data.begin() + i + 12) == "WAVE") {
      found.push_back(i);
    }
  }
  return found;
}

// Whatever the seam between the two parts, and whichever parts were
// collected, the headers come in order, each once: those across the seam
// too, which no part holds whole.
TEST(WindowHeadersTest, GivesEveryHeaderOnceWhereverThePartsMeet) {
  std::mt19937 random(3);
  const std::string header = "RIFF\x24\0\0\0WAVE";
  for (int round = 0; round < 300; ++round) {
    const std::size_t size = 40 + random() % 400;
    Data data(size);
    const char alphabet[] = "RIFWAVE";
    for (auto& byte : data) byte = static_cast<std::uint8_t>(alphabet[random() % 7]);
    const std::size_t seam = 1 + random() % (size - 1);
    // Headers at and across the seam, and anywhere.
    for (const std::size_t at : {seam, seam - std::min<std::size_t>(seam, 1 + random() % 11),
                                 static_cast<std::size_t>(random() % size)}) {
      for (std::size_t k = 0; k < 12 && at + k < size; ++k) data[at + k] = header[k];
    }
    const std::size_t positions = size - 11;
    const int collected = round % 4;  // neither part, the first, the second, both
    WindowHeaders headers;
    headers.Clear();
    if (collected & 1) headers.CollectPart(0, data.data(), 0, seam);
    if (collected & 2) headers.CollectPart(1, data.data(), seam, size);
    SCOPED_TRACE("size " + std::to_string(size) + ", seam " + std::to_string(seam) +
                 ", parts " + std::to_string(collected));
    EXPECT_EQ(headers.InOrder(data.data(), size, positions), Literal(data, positions));
    // A second part read past the window's end (its first half came short)
    // is not the window's: the window is the first part alone.
    headers.Clear();
    headers.CollectPart(0, data.data(), 0, seam);
    headers.CollectPart(1, data.data(), seam + 1, size);
    const std::size_t shortPositions = seam >= 11 ? seam - 11 : 0;
    EXPECT_EQ(headers.InOrder(data.data(), seam, shortPositions), Literal(data, shortPositions));
  }
}

}  // namespace
}  // namespace tolvane
