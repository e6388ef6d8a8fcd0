// The RIFF WAVE headers of a window's read, found part by part by the
// thread that read each part (where its bytes are still in that core's
// cache), and taken in order by the original search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvane {

class WindowHeaders {
 public:
  /// Forgets the parts collected: before each read of the window.
  void Clear();

  /// Collects the headers that lie wholly in [from, to) of bytes, the
  /// window's bytes, of part (0 or 1); each part only by one thread at once,
  /// and only before InOrder().
  void CollectPart(int part, const std::uint8_t* bytes, std::size_t from, std::size_t to);

  /// Where every header starts among the first positions of data (the
  /// window's size bytes), in ascending order: the parts' own, and those
  /// that no part held whole, looked for now.
  const std::vector<std::size_t>& InOrder(const std::uint8_t* data, std::size_t size,
                                          std::size_t positions);

 private:
  struct Part {
    bool collected = false;
    std::size_t from = 0;
    std::size_t to = 0;
    std::vector<std::size_t> headers;
  };
  std::array<Part, 2> parts_;
  std::vector<std::size_t> inOrder_;
};

}  // namespace tolvane
