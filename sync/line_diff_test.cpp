#include "sync/line_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace talveron {
namespace {

// The length of a longest common subsequence, the slow sure way.
size_t longestCommon(const std::vector<LineId>& a, const std::vector<LineId>& b) {
  std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      table[i][j] =
          a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    }
  }
  return table[0][0];
}

// The pairs join equal lines and keep the order of both sequences; how many there are.
size_t checkedPairs(const std::vector<LineId>& a, const std::vector<LineId>& b,
                    const std::vector<int32_t>& pairs) {
  EXPECT_EQ(pairs.size(), a.size());
  size_t count = 0;
  int32_t last = -1;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i] == kUnmatched) continue;
    EXPECT_GT(pairs[i], last) << "at " << i;
    EXPECT_LT(static_cast<size_t>(pairs[i]), b.size());
    if (static_cast<size_t>(pairs[i]) < b.size()) {
      EXPECT_EQ(a[i], b[static_cast<size_t>(pairs[i])]);
    }
    last = pairs[i];
    ++count;
  }
  return count;
}

std::vector<LineId> randomLines(std::mt19937& random, size_t size, LineId distinct) {
  std::vector<LineId> lines(size);
  for (LineId& line : lines) line = static_cast<LineId>(random() % distinct);
  return lines;
}

TEST(MatchLines, FindsALongestCommonSubsequence) {
  std::mt19937 random(3);
  for (int round = 0; round < 3000; ++round) {
    const LineId distinct = 1 + static_cast<LineId>(random() % 6);
    const std::vector<LineId> a = randomLines(random, random() % 25, distinct);
    const std::vector<LineId> b = randomLines(random, random() % 25, distinct);
    const std::vector<int32_t> pairs = matchLines(a, b, distinct);
    ASSERT_EQ(checkedPairs(a, b, pairs), longestCommon(a, b)) << "round " << round;
  }
}

TEST(MatchLines, PairsEverythingOfAFileWithAFewEdits) {
  std::mt19937 random(5);
  std::vector<LineId> a(100000);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<LineId>(i);
  std::vector<LineId> b = a;
  b.erase(b.begin() + 500);
  b.insert(b.begin() + 70000, 200000);
  b[99000] = 200001;
  const std::vector<int32_t> pairs = matchLines(a, b, 200002);
  EXPECT_EQ(checkedPairs(a, b, pairs), a.size() - 2);
}

// Long, wholly different stretches cost the search too much to run it to its end: it splits
// them where it reached furthest, and what it pairs is still a common subsequence.
TEST(MatchLines, StaysValidWhereTheSearchIsCutShort) {
  std::mt19937 random(9);
  const std::vector<LineId> a = randomLines(random, 20000, 4);
  const std::vector<LineId> b = randomLines(random, 20000, 4);
  const size_t paired = checkedPairs(a, b, matchLines(a, b, 4));
  EXPECT_GT(paired, 10000u);
}

TEST(MatchLines, LinesTheOtherSideLacksArePairedWithNothing) {
  const std::vector<LineId> a = {0, 1, 2, 3};
  const std::vector<LineId> b = {4, 5, 6};
  EXPECT_EQ(matchLines(a, b, 7), std::vector<int32_t>(4, kUnmatched));
  EXPECT_EQ(matchLines({}, b, 7), std::vector<int32_t>{});
}

}  // namespace
}  // namespace talveron
