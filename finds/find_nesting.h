// Which find lies inside which, from the extents the chunks claim.
#pragma once

#include <vector>

#include "find_details.h"

namespace tolvane {

/// Sets inside and contains of every find (wave number n is finds[n - 1]).
/// A find lies inside another when its extent [offset, End()) lies within
/// the other's and starts later; inside names the innermost such find (the
/// one that starts last), contains lists the finds for which this one is
/// that innermost container, in ascending number order. Chunks that only
/// overlap are not nested. O(n log n) for any number of finds.
void SetNesting(std::vector<FindDetails>& finds);

}  // namespace tolvane
