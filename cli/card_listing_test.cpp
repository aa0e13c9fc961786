// Listing cards in columns: card lines and other data read alike, and a listing too long to hold
// in memory written by a second pass that gives the same lines, from the same bytes.
#include "cli/card_listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "cardfile/card_line.h"
#include "tests/support/harness.h"

namespace talveron {
namespace {

using testing::Harness;

// Cards whose name starts with "M"; `onRow` runs as each row is given.
class ByInitial : public CardSelection {
 public:
  bool mayList(std::string_view name) override { return name.starts_with('M'); }
  std::optional<ListedRow> row(const CardView& card) override {
    if (onRow) onRow(card);
    return ListedRow{card.name, card.account, card.expires, card.phone};
  }
  std::function<void(const CardView&)> onRow;
};

// Card lines, the same cards in other forms (unquoted, a lone LF, blanks, a field cut at 255
// characters), a last card cut short, and what follows a Ctrl+Z, which is not data.
const std::string kMixed =
    cardLine({"Mercury", "4000-1", "1/30", "Box 1", "Town", "555-1", 0, 0}) +
    cardLine({"Venus", "4000-2", "2/30", "", "", "555-2", 0, 0}) +
    "Mars,4000-3 , 3/30,,,555-3,0,0\n" + cardLine({"Metis", "", "", "", "", "", 0, 0}) +
    "\"Moon\",\"4000-4\",\"4/30\",\"\",\"\",\"" + std::string(300, '7') + "\",1,2\r\n" +
    "\r\n  \r\n" + cardLine({"Earth", "4000-5", "5/30", "", "", "555-5", 0, 0}) +
    cardLine({"Miranda \x82", "4000-6", "6/30", "", "", "555-6", 0, 0}) +
    "\"Mimas\",\"4000-7\",\"7/3";

const std::string kMixedListed =
    "Mercury    4000-1  1/30  555-1\n"
    "Mars       4000-3  3/30  555-3\n"
    "Metis\n"
    "Moon       4000-4  4/30  " +
    std::string(255, '7') +
    "\n"
    "Miranda \u00e9  4000-6  6/30  555-6\n"
    "Mimas      4000-7  7/3\n";

std::string listed(Harness& h, CardSelection& selection, size_t heldBytes, size_t* count) {
  std::ostringstream out;
  *count = listCards(h.app.choice(), h.path("MDX.DAT"), selection, out, heldBytes);
  return out.str();
}

TEST(CardListing, ListsTheSameLinesWhetherHeldOrReadTwice) {
  Harness h;
  h.writeFile("MDX.DAT", kMixed + "\x1a" + cardLine({"Mallory", "1", "", "", "", "", 0, 0}));
  // All held; held up to the third row; none held (the second pass writes every line).
  for (const size_t held : {CardColumns::kHeldBytes, size_t{60}, size_t{0}}) {
    ByInitial selection;
    size_t count = 0;
    EXPECT_EQ(listed(h, selection, held, &count), kMixedListed) << held;
    EXPECT_EQ(count, 6u);
  }
}

TEST(CardListing, TheSecondPassReadsOnlyWhatTheFirstRead) {
  Harness h;
  h.writeFile("MDX.DAT", kMixed);
  // Another program adds a card while the rows are written: that card, and what completes the
  // last one, lie past what the first pass read.
  std::map<std::string, int> seen;
  ByInitial selection;
  selection.onRow = [&](const CardView& card) {
    if (++seen[std::string(card.name)] == 2 && card.name == "Mercury") {
      std::ofstream(h.path("MDX.DAT"), std::ios::app | std::ios::binary)
          << "0\",\"\",\"\",\"\",0,0\r\n"
          << cardLine({"Mallory", "12345678901234567890", "", "", "", "", 0, 0});
    }
  };
  size_t count = 0;
  EXPECT_EQ(listed(h, selection, 0, &count), kMixedListed);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(seen["Mercury"], 2);
}

}  // namespace
}  // namespace talveron
