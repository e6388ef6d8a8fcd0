#include "find_nesting.h"

#include <algorithm>
#include <numeric>

namespace tolvane {

void SetNesting(std::vector<FindDetails>& finds) {
  std::vector<std::size_t> order(finds.size());
  std::iota(order.begin(), order.end(), 0);
  // By start; of two at the same start the longer holds the shorter.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (finds[a].offset != finds[b].offset) return finds[a].offset < finds[b].offset;
    return finds[a].End() > finds[b].End();
  });
  // Candidates for the innermost container, latest start on top. A candidate
  // that ends before the current find does can hold no later find that the
  // current one does not hold too, and the current one starts later: drop it.
  std::vector<std::size_t> open;
  for (const std::size_t i : order) {
    while (!open.empty() && finds[open.back()].End() < finds[i].End()) open.pop_back();
    finds[i].inside.reset();
    finds[i].contains.clear();
    if (!open.empty() && finds[open.back()].offset < finds[i].offset) {
      finds[i].inside = static_cast<int>(open.back()) + 1;
    }
    open.push_back(i);
  }
  for (std::size_t i = 0; i < finds.size(); ++i) {
    if (const auto parent = finds[i].inside) {
      finds[static_cast<std::size_t>(*parent - 1)].contains.push_back(static_cast<int>(i) + 1);
    }
  }
}

}  // namespace tolvane
