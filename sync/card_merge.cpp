#include "sync/card_merge.h"

#include <algorithm>
#include <unordered_map>

#include "sync/line_diff.h"
#include "sync/line_numbers.h"

namespace talveron {
namespace {

// How a card of a side stands to the base.
enum class Link : uint8_t {
  kAdded,    // a new card
  kKept,     // a base card in its place (the alignment paired it)
  kSame,     // a base card, unchanged, elsewhere in the stretch or moved to another one
  kChanged,  // a base card of the same name, changed, in the same stretch
};

// A stretch where at least one side differs from the base, between two base cards that both
// sides keep in their places (or an end): [base0, base1) of the base, and so on.
struct Stretch {
  int32_t base0, base1, ours0, ours1, theirs0, theirs1;
  bool empty() const { return base0 == base1 && ours0 == ours1 && theirs0 == theirs1; }
};

struct Side {
  std::span<const std::string_view> lines;
  std::vector<LineId> ids;
  std::vector<int32_t> lineOf;   // per base card: this side's card for it, or kUnmatched
  std::vector<int32_t> baseOf;   // per card of this side: the base card it is, or kUnmatched
  std::vector<Link> link;        // per card of this side
  std::vector<int32_t> stretch;  // per card of this side: its stretch, or kUnmatched

  void pair(int32_t base, int32_t line, Link how) {
    lineOf[static_cast<size_t>(base)] = line;
    baseOf[static_cast<size_t>(line)] = base;
    link[static_cast<size_t>(line)] = how;
  }
  int32_t size() const { return static_cast<int32_t>(lines.size()); }
};

size_t at(int32_t index) {
  return static_cast<size_t>(index);
}

// The name of a card line: its first quoted text.
std::string_view nameOf(std::string_view line) {
  if (line.empty() || line[0] != '"') return {};
  const size_t close = line.find('"', 1);
  return line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
}

// A key of a stretch and a number, for pairing cards within one stretch.
uint64_t inStretch(int32_t stretch, LineId number) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(stretch)) << 32) | number;
}

class Merger {
 public:
  Merger(std::span<const std::string_view> base, std::span<const std::string_view> ours,
         std::span<const std::string_view> theirs);
  CardMerge run();

 private:
  void align(Side& side);
  void findStretches();
  void pairCards(Side& side);
  template <class BaseKey, class SideKey>
  void pairByKey(Side& side, BaseKey baseKey, SideKey sideKey, Link how);
  bool moved(const Side& side, int32_t base) const;
  bool placedAtOurs(int32_t base) const;
  void settle(int32_t base, std::vector<MergedCard>& out);
  void mergeStretch(const Stretch& stretch, int32_t index);
  void keepAdditions(const Stretch& stretch, std::vector<bool>& dropped);

  std::span<const std::string_view> base_;
  std::vector<LineId> baseIds_;
  LineNumbers numbers_;
  Side ours_;
  Side theirs_;
  std::vector<Stretch> stretches_;
  std::vector<int32_t> baseStretch_;  // per base card: its stretch, or kUnmatched when both keep it
  CardMerge result_;
};

Merger::Merger(std::span<const std::string_view> base, std::span<const std::string_view> ours,
               std::span<const std::string_view> theirs)
    : base_(base), numbers_(base.size() + ours.size() + theirs.size()) {
  for (const std::string_view line : base) baseIds_.push_back(numbers_.number(line));
  ours_.lines = ours;
  theirs_.lines = theirs;
  for (Side* side : {&ours_, &theirs_}) {
    for (const std::string_view line : side->lines) side->ids.push_back(numbers_.number(line));
  }
}

void Merger::align(Side& side) {
  side.lineOf = matchLines(baseIds_, side.ids, numbers_.distinct());
  side.baseOf.assign(side.lines.size(), kUnmatched);
  side.link.assign(side.lines.size(), Link::kAdded);
  side.stretch.assign(side.lines.size(), kUnmatched);
  for (size_t b = 0; b < side.lineOf.size(); ++b) {
    if (side.lineOf[b] != kUnmatched)
      side.pair(static_cast<int32_t>(b), side.lineOf[b], Link::kKept);
  }
}

void Merger::findStretches() {
  const auto baseSize = static_cast<int32_t>(base_.size());
  baseStretch_.assign(base_.size(), kUnmatched);
  int32_t base0 = 0;
  int32_t ours0 = 0;
  int32_t theirs0 = 0;
  for (int32_t b = 0; b <= baseSize; ++b) {
    const bool end = b == baseSize;
    if (!end && (ours_.lineOf[at(b)] == kUnmatched || theirs_.lineOf[at(b)] == kUnmatched))
      continue;
    const int32_t ours1 = end ? ours_.size() : ours_.lineOf[at(b)];
    const int32_t theirs1 = end ? theirs_.size() : theirs_.lineOf[at(b)];
    const auto index = static_cast<int32_t>(stretches_.size());
    stretches_.push_back({base0, b, ours0, ours1, theirs0, theirs1});
    for (int32_t i = base0; i < b; ++i) baseStretch_[at(i)] = index;
    for (int32_t i = ours0; i < ours1; ++i) ours_.stretch[at(i)] = index;
    for (int32_t i = theirs0; i < theirs1; ++i) theirs_.stretch[at(i)] = index;
    base0 = b + 1;
    ours0 = ours1 + 1;
    theirs0 = theirs1 + 1;
  }
}

// Pairs the base cards a side does not hold in place with the side's cards that nothing holds
// yet and that have the same key: first with first, in order.
template <class BaseKey, class SideKey>
void Merger::pairByKey(Side& side, BaseKey baseKey, SideKey sideKey, Link how) {
  struct Waiting {
    std::vector<int32_t> bases;
    size_t next = 0;
  };
  std::unordered_map<uint64_t, Waiting> waiting;
  for (int32_t b = 0; b < static_cast<int32_t>(base_.size()); ++b) {
    if (side.lineOf[at(b)] == kUnmatched) waiting[baseKey(b)].bases.push_back(b);
  }
  if (waiting.empty()) return;
  for (int32_t line = 0; line < side.size(); ++line) {
    if (side.baseOf[at(line)] != kUnmatched) continue;
    const auto found = waiting.find(sideKey(line));
    if (found == waiting.end() || found->second.next == found->second.bases.size()) continue;
    side.pair(found->second.bases[found->second.next++], line, how);
  }
}

// The same card line in the same stretch first (cards reordered there), then anywhere (moved),
// then a card of the same name in the same stretch (changed).
void Merger::pairCards(Side& side) {
  pairByKey(
      side, [&](int32_t b) { return inStretch(baseStretch_[at(b)], baseIds_[at(b)]); },
      [&](int32_t line) { return inStretch(side.stretch[at(line)], side.ids[at(line)]); },
      Link::kSame);
  pairByKey(
      side, [&](int32_t b) { return uint64_t{baseIds_[at(b)]}; },
      [&](int32_t line) { return uint64_t{side.ids[at(line)]}; }, Link::kSame);
  LineNumbers names(64);
  pairByKey(
      side,
      [&](int32_t b) { return inStretch(baseStretch_[at(b)], names.number(nameOf(base_[at(b)]))); },
      [&](int32_t line) {
        return inStretch(side.stretch[at(line)], names.number(nameOf(side.lines[at(line)])));
      },
      Link::kChanged);
}

bool Merger::moved(const Side& side, int32_t base) const {
  const int32_t line = side.lineOf[at(base)];
  return line != kUnmatched && side.stretch[at(line)] != baseStretch_[at(base)];
}

// Where the result holds a base card that is in a stretch: at ours's card for it, unless ours
// left it in place and theirs moved it (then at theirs's card, as when ours removed it).
bool Merger::placedAtOurs(int32_t base) const {
  if (ours_.lineOf[at(base)] == kUnmatched) return false;
  return moved(ours_, base) || theirs_.lineOf[at(base)] == kUnmatched || !moved(theirs_, base);
}

// What the result holds of a base card in a stretch: the version of the side that changed it,
// the card once when neither did or both did the same, nothing when a side removed it and the
// other left it alone; both versions (and a conflict) when the sides disagree.
void Merger::settle(int32_t base, std::vector<MergedCard>& out) {
  const int32_t o = ours_.lineOf[at(base)];
  const int32_t t = theirs_.lineOf[at(base)];
  const bool inOurs = o != kUnmatched;
  const bool inTheirs = t != kUnmatched;
  const LineId card = baseIds_[at(base)];
  const bool oursSame = inOurs && ours_.ids[at(o)] == card;
  const bool theirsSame = inTheirs && theirs_.ids[at(t)] == card;
  const MergedCard oursCard{MergeSide::kOurs, static_cast<uint32_t>(o)};
  const MergedCard theirsCard{MergeSide::kTheirs, static_cast<uint32_t>(t)};
  if (oursSame) {
    if (inTheirs) out.push_back(theirsSame ? oursCard : theirsCard);
    return;
  }
  if (theirsSame) {
    if (inOurs) out.push_back(oursCard);
    return;
  }
  if (!inOurs && !inTheirs) return;
  if (inOurs && inTheirs && ours_.ids[at(o)] == theirs_.ids[at(t)]) {
    out.push_back(oursCard);
    return;
  }
  if (inOurs) out.push_back(oursCard);
  if (inTheirs) out.push_back(theirsCard);
  const ConflictKind kind = !inOurs     ? ConflictKind::kDeletedInOurs
                            : !inTheirs ? ConflictKind::kDeletedInTheirs
                                        : ConflictKind::kChangedOnBoth;
  result_.conflicts.push_back({std::string(nameOf(base_[at(base)])), kind});
}

// Marks theirs's additions in the stretch that ours added too (the same card line), each once.
void Merger::keepAdditions(const Stretch& stretch, std::vector<bool>& dropped) {
  std::vector<LineId> added;
  for (int32_t line = stretch.ours0; line < stretch.ours1; ++line) {
    if (ours_.link[at(line)] == Link::kAdded) added.push_back(ours_.ids[at(line)]);
  }
  dropped.assign(at(stretch.theirs1 - stretch.theirs0), false);
  if (added.empty()) return;
  std::sort(added.begin(), added.end());
  std::vector<bool> used(added.size(), false);
  for (int32_t line = stretch.theirs0; line < stretch.theirs1; ++line) {
    if (theirs_.link[at(line)] != Link::kAdded) continue;
    auto found = std::lower_bound(added.begin(), added.end(), theirs_.ids[at(line)]);
    while (found != added.end() && *found == theirs_.ids[at(line)] &&
           used[at(static_cast<int32_t>(found - added.begin()))]) {
      ++found;
    }
    if (found == added.end() || *found != theirs_.ids[at(line)]) continue;
    used[at(static_cast<int32_t>(found - added.begin()))] = true;
    dropped[at(line - stretch.theirs0)] = true;
  }
}

// The stretch in the result: ours's cards in ours's order; theirs's additions and the cards
// placed at theirs's side go just before the ours card that the next of theirs's cards is (so
// after ours's additions at the same place), or at the end of the stretch.
void Merger::mergeStretch(const Stretch& stretch, int32_t index) {
  if (stretch.empty()) return;
  struct Entry {
    int32_t slot;  // before ours's card number `slot` of the stretch, or in it
    bool ours;     // in the slot itself, after what theirs places before it
    MergedCard card;
  };
  std::vector<Entry> entries;
  std::vector<MergedCard> cards;
  for (int32_t line = stretch.ours0; line < stretch.ours1; ++line) {
    cards.clear();
    if (ours_.link[at(line)] == Link::kAdded) {
      cards.push_back({MergeSide::kOurs, static_cast<uint32_t>(line)});
    } else if (placedAtOurs(ours_.baseOf[at(line)])) {
      settle(ours_.baseOf[at(line)], cards);
    }
    for (const MergedCard& card : cards) entries.push_back({line - stretch.ours0, true, card});
  }
  std::vector<bool> dropped;
  keepAdditions(stretch, dropped);
  std::vector<MergedCard> pending;
  const auto place = [&](int32_t slot) {
    for (const MergedCard& card : pending) entries.push_back({slot, false, card});
    pending.clear();
  };
  for (int32_t line = stretch.theirs0; line < stretch.theirs1; ++line) {
    if (theirs_.link[at(line)] == Link::kAdded) {
      if (!dropped[at(line - stretch.theirs0)]) {
        pending.push_back({MergeSide::kTheirs, static_cast<uint32_t>(line)});
      }
      continue;
    }
    const int32_t base = theirs_.baseOf[at(line)];
    if (!placedAtOurs(base)) settle(base, pending);
    const int32_t oursLine = ours_.lineOf[at(base)];
    if (oursLine != kUnmatched && ours_.stretch[at(oursLine)] == index) {
      place(oursLine - stretch.ours0);
    }
  }
  place(stretch.ours1 - stretch.ours0);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.slot != b.slot ? a.slot < b.slot : (!a.ours && b.ours);
  });
  for (const Entry& entry : entries) result_.cards.push_back(entry.card);
}

CardMerge Merger::run() {
  align(ours_);
  align(theirs_);
  findStretches();
  pairCards(ours_);
  pairCards(theirs_);
  for (size_t index = 0; index < stretches_.size(); ++index) {
    const Stretch& stretch = stretches_[index];
    mergeStretch(stretch, static_cast<int32_t>(index));
    // The card after the stretch, which both sides keep in its place.
    if (stretch.base1 < static_cast<int32_t>(base_.size())) {
      result_.cards.push_back({MergeSide::kOurs, static_cast<uint32_t>(stretch.ours1)});
    }
  }
  return std::move(result_);
}

}  // namespace

CardMerge mergeCards(std::span<const std::string_view> base, std::span<const std::string_view> ours,
                     std::span<const std::string_view> theirs) {
  return Merger(base, ours, theirs).run();
}

}  // namespace talveron
