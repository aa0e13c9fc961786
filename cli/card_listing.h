// The cards a command lists (find, expiring), from the whole data file, in columns, in memory
// that does not grow with the file. Card lines (the form the program writes) are looked at where
// they lie in the reader's buffer; other data is read field by field. Of a card whose name
// cannot be listed nothing but the name is read.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/card_columns.h"
#include "io/menu_choice.h"

namespace talveron {

// The texts of one card that a listing may show, as read (code page 437).
struct CardView {
  std::string_view name;
  std::string_view account;
  std::string_view expires;
  std::string_view phone;
};

using ListedRow = std::array<std::string_view, 4>;

// What a command lists. The same card always gives the same answers: a long listing asks again
// in a second pass over the file.
class CardSelection {
 public:
  virtual ~CardSelection() = default;
  // Whether a card of this name may be listed; when not, the rest of the card is not read.
  virtual bool mayList(std::string_view /*name*/) { return true; }
  // The row of a card, or nothing when it is not listed. The texts may point into the
  // selection's own storage, until the next call.
  virtual std::optional<ListedRow> row(const CardView& card) = 0;
};

// Writes the rows of every card `selection` lists, in file order, on `out`; how many there were.
// Rows of up to `heldBytes` in all are held to be written at the end; a longer listing is written
// by a second pass over the same bytes (see CardColumns).
size_t listCards(MenuChoice& choice, const std::string& path, CardSelection& selection,
                 std::ostream& out, size_t heldBytes = CardColumns::kHeldBytes);

}  // namespace talveron
