// The lines two versions of a file share, found as git's diff finds them: the lines at both ends
// that are the same are taken first, a line that the other version does not hold at all is set
// aside, and Myers' O(ND) difference algorithm in linear space pairs the rest. A pair of long,
// wholly different stretches is split where the search reached furthest once it has cost more
// than about the square root of their length, so the time stays near-linear whatever the input.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace talveron {

// Lines as numbers: two lines are the same exactly when their numbers are, and every number is
// below `distinct`.
using LineId = uint32_t;

inline constexpr int32_t kUnmatched = -1;

// For each line of `from`, the index of the line of `to` it is paired with, or kUnmatched. The
// pairs keep the order of both versions (a common subsequence, as long as the search finds).
std::vector<int32_t> matchLines(std::span<const LineId> from, std::span<const LineId> to,
                                LineId distinct);

}  // namespace talveron
