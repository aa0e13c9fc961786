// The three-way merge of card lists, card by card. The cards of the common ancestor (the base)
// are aligned with those of each side as git aligns lines (sync/line_diff.h); the stretches where
// the sides differ from the base are then settled per card:
// - a card added on either side is kept, ours before theirs, each in its order; the same card
//   added on both sides at one place is kept once;
// - a card changed, removed or moved on one side and left alone on the other takes that side's
//   change; the same change on both sides is made once;
// - a card changed differently on both sides, or changed on one side and removed on the other,
//   is a conflict: every changed version is kept, ours first.
// A card counts as changed rather than removed when the side holds, in the same stretch, a new
// card of the same name; as moved when the side holds the same card line elsewhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talveron {

enum class MergeSide : uint8_t { kOurs, kTheirs };

// One card of the result: a card of one side, by its place in that side's list.
struct MergedCard {
  MergeSide side;
  uint32_t index;
  bool operator==(const MergedCard&) const = default;
};

enum class ConflictKind {
  kChangedOnBoth,    // both versions kept, ours first
  kDeletedInTheirs,  // changed in ours: ours's version kept
  kDeletedInOurs,    // changed in theirs: theirs's version kept
};

struct CardConflict {
  std::string name;  // the card's name in the base, as the file holds it
  ConflictKind kind;
  bool operator==(const CardConflict&) const = default;
};

struct CardMerge {
  std::vector<MergedCard> cards;
  std::vector<CardConflict> conflicts;  // one per card, from the start of the list to its end
};

// Merges the cards of three versions, each given as its card lines in file order (every line
// starts with its name as a quoted text, as card lines do).
CardMerge mergeCards(std::span<const std::string_view> base, std::span<const std::string_view> ours,
                     std::span<const std::string_view> theirs);

}  // namespace talveron
