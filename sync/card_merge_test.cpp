#include "sync/card_merge.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cardfile/card_line.h"

namespace talveron {
namespace {

// A list of cards written as words: "B" is the card named B, "B:2" the card named B with
// another account (a changed B).
std::vector<std::string> cards(const std::string& words) {
  std::vector<std::string> lines;
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    const size_t colon = word.find(':');
    const std::string name = word.substr(0, colon);
    const std::string account = colon == std::string::npos ? "1" : word.substr(colon + 1);
    lines.push_back(cardLine({name, account, "1/30", "Box 1", "Town", "555", 100, 5}));
  }
  return lines;
}

std::vector<std::string_view> views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

// The merge's result in the words of the cards it holds.
std::string words(const CardMerge& merge, const std::vector<std::string>& ours,
                  const std::vector<std::string>& theirs) {
  std::string out;
  for (const MergedCard& card : merge.cards) {
    const std::string& line = (card.side == MergeSide::kOurs ? ours : theirs).at(card.index);
    const size_t nameEnd = line.find('"', 1);
    const size_t accountEnd = line.find('"', nameEnd + 3);
    const std::string account = line.substr(nameEnd + 3, accountEnd - nameEnd - 3);
    if (!out.empty()) out += ' ';
    out += line.substr(1, nameEnd - 1) + (account == "1" ? "" : ":" + account);
  }
  return out;
}

struct MergeCase {
  const char* base;
  const char* ours;
  const char* theirs;
  const char* merged;
  std::vector<CardConflict> conflicts;
};

constexpr ConflictKind kBoth = ConflictKind::kChangedOnBoth;
constexpr ConflictKind kGoneThere = ConflictKind::kDeletedInTheirs;
constexpr ConflictKind kGoneHere = ConflictKind::kDeletedInOurs;

// Each case: base, ours, theirs, the result, the conflicts.
const MergeCase kCases[] = {
    // additions at the same place: ours, then theirs
    {"A C", "A X C", "A Y C", "A X Y C", {}},
    // several additions at one place keep their order
    {"A C", "A X1 X2 C", "A Y1 Y2 C", "A X1 X2 Y1 Y2 C", {}},
    // additions apart
    {"A B C", "X A B C", "A B C Y", "X A B C Y", {}},
    // the same addition on both sides is made once
    {"A", "A X", "A X Y", "A X Y", {}},
    // a change in ours
    {"A B C", "A B:2 C", "A B C", "A B:2 C", {}},
    // a change in theirs beside an addition in ours
    {"A B", "A X B", "A:2 B", "A:2 X B", {}},
    // changes of neighbouring cards, one on each side
    {"A B C D", "A B:2 C D", "A B C:2 D", "A B:2 C:2 D", {}},
    // the same in the other order
    {"A B", "A B:2", "A:2 B", "A:2 B:2", {}},
    // a removal in ours
    {"A B C", "A C", "A B C", "A C", {}},
    // a removal in theirs beside a change in ours
    {"A B C", "A B C:2", "A C", "A C:2", {}},
    // removed on both sides
    {"A B C", "A C", "A C", "A C", {}},
    // a renamed card is a removal and an addition
    {"A B C", "A Z C", "A B C", "A Z C", {}},
    // the same change on both sides is made once
    {"A B C", "A B:2 C", "A B:2 C", "A B:2 C", {}},
    // conflicting changes keep both, ours first
    {"A B C", "A B:2 C", "A B:3 C", "A B:2 B:3 C", {{"B", kBoth}}},
    // changed in ours, removed in theirs
    {"A B C", "A B:2 C", "A C", "A B:2 C", {{"B", kGoneThere}}},
    // removed in ours, changed in theirs
    {"A B C", "A C", "A B:3 C", "A B:3 C", {{"B", kGoneHere}}},
    // a conflict beside clean changes
    {"A B C D", "A:2 B:2 C D", "A B:3 C D:3", "A:2 B:2 B:3 C D:3", {{"B", kBoth}}},
    // cards of one name are told apart by their place
    {"A B B:2", "A B B:3", "A B B:2 C", "A B B:3 C", {}},
    // empty base: both lists, the cards they share once
    {"", "A B", "B C", "A B C", {}},
    // empty base, the same list on both sides
    {"", "A B", "A B", "A B", {}},
    // everything removed on one side
    {"A B", "", "A B", "", {}},
    // everything removed, and an addition on the other side
    {"A", "", "A X", "X", {}},
    // a reordering in ours
    {"A B C", "C A B", "A B C", "C A B", {}},
    // a reordering in theirs
    {"A B C D", "A B C D", "B A D C", "B A D C", {}},
    // a card moved in ours and changed in theirs
    {"A B C", "C A B", "A B C:2", "C:2 A B", {}},
    // a card moved in theirs and changed in ours
    {"A B C", "A B:2 C", "A C B", "A C B:2", {}},
    // cards swapped in theirs where ours changed one: ours's order
    {"A B C", "A B:2 C", "B A C", "A B:2 C", {}},
};

TEST(CardMerge, KeepsTheCardsOfBothSides) {
  for (const MergeCase& c : kCases) {
    SCOPED_TRACE(std::string("base ") + c.base + ", ours " + c.ours + ", theirs " + c.theirs);
    const std::vector<std::string> base = cards(c.base);
    const std::vector<std::string> ours = cards(c.ours);
    const std::vector<std::string> theirs = cards(c.theirs);
    const CardMerge merge = mergeCards(views(base), views(ours), views(theirs));
    EXPECT_EQ(words(merge, ours, theirs), c.merged);
    EXPECT_EQ(merge.conflicts, c.conflicts);
  }
}

// A list of `size` cards named by numbers under `prefix`.
std::vector<std::string> numbered(std::mt19937& random, size_t size, const std::string& prefix) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < size; ++i) {
    lines.push_back(cardLine({prefix + std::to_string(random() % 40), std::to_string(random() % 3),
                              "", "", "", "", 0, 0}));
  }
  return lines;
}

// Random edits: cards removed, changed, added and moved, as a person with a few days of changes.
std::vector<std::string> edited(std::mt19937& random, std::vector<std::string> lines) {
  const int edits = static_cast<int>(random() % 12);
  for (int e = 0; e < edits; ++e) {
    const size_t at = lines.empty() ? 0 : random() % lines.size();
    switch (random() % 4) {
      case 0:
        if (!lines.empty()) lines.erase(lines.begin() + static_cast<long>(at));
        break;
      case 1:
        if (!lines.empty()) lines[at] = numbered(random, 1, "changed ")[0];
        break;
      case 2:
        lines.insert(lines.begin() + static_cast<long>(at), numbered(random, 1, "new ")[0]);
        break;
      default:
        if (!lines.empty()) {
          const std::string card = lines[at];
          lines.erase(lines.begin() + static_cast<long>(at));
          lines.insert(lines.begin() + static_cast<long>(random() % (lines.size() + 1)), card);
        }
    }
  }
  return lines;
}

std::vector<std::string> texts(const CardMerge& merge, const std::vector<std::string>& ours,
                               const std::vector<std::string>& theirs) {
  std::vector<std::string> out;
  for (const MergedCard& card : merge.cards) {
    out.push_back((card.side == MergeSide::kOurs ? ours : theirs).at(card.index));
  }
  return out;
}

// Whatever one side did, with the other side as the base was, the result is that side's list
// exactly: no card lost, doubled or out of its order, and no conflict.
TEST(CardMerge, ChangesOfOneSideAloneAreTakenWhole) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    const std::vector<std::string> base = numbered(random, random() % 30, "card ");
    const std::vector<std::string> changed = edited(random, base);
    const CardMerge oursChanged = mergeCards(views(base), views(changed), views(base));
    EXPECT_EQ(texts(oursChanged, changed, base), changed) << "round " << round;
    EXPECT_TRUE(oursChanged.conflicts.empty());
    const CardMerge theirsChanged = mergeCards(views(base), views(base), views(changed));
    EXPECT_EQ(texts(theirsChanged, base, changed), changed) << "round " << round;
    EXPECT_TRUE(theirsChanged.conflicts.empty());
    if (HasFailure()) break;
  }
}

// Both sides changed the list: every card either side added is in the result, and every base
// card that neither side touched.
TEST(CardMerge, NoAddedOrUntouchedCardIsLost) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    const std::vector<std::string> base = numbered(random, random() % 30, "card ");
    const std::vector<std::string> ours = edited(random, base);
    const std::vector<std::string> theirs = edited(random, base);
    const std::vector<std::string> merged =
        texts(mergeCards(views(base), views(ours), views(theirs)), ours, theirs);
    const auto count = [](const std::vector<std::string>& lines, const std::string& line) {
      return std::count(lines.begin(), lines.end(), line);
    };
    for (const std::vector<std::string>* side : {&ours, &theirs}) {
      for (const std::string& line : *side) {
        if (count(base, line) == 0) {
          EXPECT_GE(count(merged, line), 1) << "round " << round << ": an added card is lost";
        }
      }
    }
    for (const std::string& line : base) {
      if (count(ours, line) == count(base, line) && count(theirs, line) == count(base, line)) {
        EXPECT_EQ(count(merged, line), count(base, line)) << "round " << round;
      }
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace talveron
