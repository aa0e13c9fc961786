#include "sync/line_diff.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace talveron {
namespace {

// Below this many steps a search always runs to the shortest script.
constexpr long kLeastCostLimit = 256;

struct Box {
  long from0, from1;  // [from0, from1) of the first sequence
  long to0, to1;      // [to0, to1) of the second
};

// One search for the middle of a shortest edit path through a box of `n` by `m` lines, from both
// corners at once, one step of each per cost (Myers' linear-space search). A diagonal k holds
// the points where x - y = k; each array holds, per diagonal, how far the path reached (the
// backward one counted from the far corner).
struct Search {
  Search(const LineId* from, long fromSize, const LineId* to, long toSize,
         std::vector<long>& forwardReach, std::vector<long>& backwardReach)
      : a(from),
        b(to),
        n(fromSize),
        m(toSize),
        maxD((n + m + 1) / 2),
        offset(maxD),
        length(2 * maxD + 2),
        delta(n - m),
        front(delta % 2 != 0),
        forward(forwardReach),
        backward(backwardReach) {
    std::fill(forward.begin(), forward.begin() + length, -1);
    std::fill(backward.begin(), backward.begin() + length, -1);
    at(forward, offset + 1) = 0;
    at(backward, offset + 1) = 0;
  }

  static long& at(std::vector<long>& values, long index) {
    return values[static_cast<size_t>(index)];
  }
  // The start of the furthest path on diagonal `k` after `d` steps, from the paths of step d - 1.
  static long reach(std::vector<long>& values, long i, long k, long d) {
    return (k == -d || (k != d && at(values, i - 1) < at(values, i + 1))) ? at(values, i + 1)
                                                                          : at(values, i - 1) + 1;
  }

  // Step `d` of one path on diagonal `k`: from where the steps before let it start, along the
  // lines that are the same in both sequences (read from their ends for the backward path); how
  // far it reached.
  template <bool kFromEnd>
  long extend(std::vector<long>& reached, long k, long d) {
    const long i = offset + k;
    long x = reach(reached, i, k, d);
    long y = x - k;
    while (x < n && y < m && (kFromEnd ? a[n - x - 1] == b[m - y - 1] : a[x] == b[y])) {
      ++x;
      ++y;
    }
    at(reached, i) = x;
    return x;
  }
  // Whether a point a path reached is inside the box; a diagonal that has left it narrows the
  // range of diagonals the path's later steps try, at that end.
  bool inBox(long x, long y, long& start, long& end) {
    if (x > n) {
      end += 2;
      return false;
    }
    if (y > m) {
      start += 2;
      return false;
    }
    return true;
  }

  std::optional<std::pair<long, long>> forwardStep(long d) {
    for (long k = -d + start1; k <= d - end1; k += 2) {
      const long x = extend<false>(forward, k, d);
      const long y = x - k;
      if (inBox(x, y, start1, end1)) {
        if (x + y > bestSum) {
          bestSum = x + y;
          best = {x, y};
        }
        const long j = offset + delta - k;
        if (front && j >= 0 && j < length && at(backward, j) != -1 && x >= n - at(backward, j)) {
          return std::pair{x, y};
        }
      }
    }
    return std::nullopt;
  }

  std::optional<std::pair<long, long>> backwardStep(long d) {
    for (long k = -d + start2; k <= d - end2; k += 2) {
      const long x = extend<true>(backward, k, d);
      if (inBox(x, x - k, start2, end2) && !front) {
        const long j = offset + delta - k;
        if (j >= 0 && j < length && at(forward, j) != -1 && at(forward, j) >= n - x) {
          return std::pair{at(forward, j), offset + at(forward, j) - j};
        }
      }
    }
    return std::nullopt;
  }

  const LineId* a;
  const LineId* b;
  long n;
  long m;
  long maxD;
  long offset;
  long length;
  long delta;
  bool front;  // the paths meet on a forward step (n - m is odd)
  std::vector<long>& forward;
  std::vector<long>& backward;
  // How many diagonals at either end of each range have left the box.
  long start1 = 0;
  long end1 = 0;
  long start2 = 0;
  long end2 = 0;
  long bestSum = -1;  // the furthest point the forward path reached inside the box
  std::pair<long, long> best{0, 0};
};

// Pairs lines of two sequences with every line the other one lacks set aside.
class MyersSearch {
 public:
  MyersSearch(std::span<const LineId> a, std::span<const LineId> b, std::vector<int32_t>& pairs)
      : a_(a), b_(b), pairs_(pairs) {
    const long size = static_cast<long>(a.size() + b.size()) + 4;
    forward_.resize(static_cast<size_t>(size));
    backward_.resize(static_cast<size_t>(size));
    costLimit_ = std::max(kLeastCostLimit, static_cast<long>(std::sqrt(static_cast<double>(size))));
  }

  // The boxes wait on a stack of their own: a long run of splits never deepens the call stack.
  void run() {
    std::vector<Box> boxes{{0, static_cast<long>(a_.size()), 0, static_cast<long>(b_.size())}};
    while (!boxes.empty()) {
      Box box = boxes.back();
      boxes.pop_back();
      trimEnds(box);
      if (box.from0 == box.from1 || box.to0 == box.to1) continue;
      const auto [x, y] = split(box);
      const bool moved =
          (x != 0 || y != 0) && (x != box.from1 - box.from0 || y != box.to1 - box.to0);
      if (!moved) continue;  // no split point inside: nothing in the box is paired
      boxes.push_back({box.from0 + x, box.from1, box.to0 + y, box.to1});
      boxes.push_back({box.from0, box.from0 + x, box.to0, box.to0 + y});
    }
  }

 private:
  LineId at(std::span<const LineId> lines, long index) const {
    return lines[static_cast<size_t>(index)];
  }

  void pair(long from, long to) { pairs_[static_cast<size_t>(from)] = static_cast<int32_t>(to); }

  // The lines that are the same at both ends of the box are paired and left out of it.
  void trimEnds(Box& box) {
    while (box.from0 < box.from1 && box.to0 < box.to1 && at(a_, box.from0) == at(b_, box.to0)) {
      pair(box.from0++, box.to0++);
    }
    while (box.from0 < box.from1 && box.to0 < box.to1 &&
           at(a_, box.from1 - 1) == at(b_, box.to1 - 1)) {
      pair(--box.from1, --box.to1);
    }
  }

  // A point on a shortest edit path through the box, relative to its corner: where the paths
  // from both corners meet, or where the forward one reached furthest once the search has cost
  // too much.
  std::pair<long, long> split(const Box& box);

  std::span<const LineId> a_;
  std::span<const LineId> b_;
  std::vector<int32_t>& pairs_;
  std::vector<long> forward_;   // on each diagonal, how far the path from the start reached
  std::vector<long> backward_;  // the same for the path from the end, counted from the end
  long costLimit_;
};

std::pair<long, long> MyersSearch::split(const Box& box) {
  Search search(a_.data() + box.from0, box.from1 - box.from0, b_.data() + box.to0,
                box.to1 - box.to0, forward_, backward_);
  for (long d = 0; d <= search.maxD; ++d) {
    if (const auto met = search.forwardStep(d)) return *met;
    if (const auto met = search.backwardStep(d)) return *met;
    if (d >= costLimit_ && search.bestSum >= 0) return search.best;
  }
  return {0, 0};
}

}  // namespace

std::vector<int32_t> matchLines(std::span<const LineId> from, std::span<const LineId> to,
                                LineId distinct) {
  std::vector<int32_t> pairs(from.size(), kUnmatched);
  // A line the other version does not hold can pair with nothing: the search runs on the others.
  std::vector<uint8_t> inFrom(distinct, 0);
  std::vector<uint8_t> inTo(distinct, 0);
  for (const LineId line : from) inFrom[line] = 1;
  for (const LineId line : to) inTo[line] = 1;
  std::vector<LineId> a;
  std::vector<LineId> b;
  std::vector<int32_t> aIndex;
  std::vector<int32_t> bIndex;
  for (size_t i = 0; i < from.size(); ++i) {
    if (inTo[from[i]] == 0) continue;
    a.push_back(from[i]);
    aIndex.push_back(static_cast<int32_t>(i));
  }
  for (size_t i = 0; i < to.size(); ++i) {
    if (inFrom[to[i]] == 0) continue;
    b.push_back(to[i]);
    bIndex.push_back(static_cast<int32_t>(i));
  }
  std::vector<int32_t> kept(a.size(), kUnmatched);
  MyersSearch(a, b, kept).run();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] != kUnmatched) {
      pairs[static_cast<size_t>(aIndex[i])] = bIndex[static_cast<size_t>(kept[i])];
    }
  }
  return pairs;
}

}  // namespace talveron
