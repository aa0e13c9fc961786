// The card screen shared by show, change and delete (and the card rows of the lost-card report):
// the framed title and the card's fields, with its name, address, city line and telephone number
// centred on rows 11, 12, 13 and 15.
#pragma once

#include <string_view>

#include "cardfile/card_record.h"
#include "screen/kit.h"

namespace talveron {

// The column that centres a text: (80 - length) / 2, an exact half going to the even column; a
// text of 78 characters or more starts in column 1.
int centringColumn(size_t length);

// Writes `text` centred on `row`, from column 1, and ends the line.
void writeCentred(Kit& kit, int row, std::string_view text);

// Rows 5 to 15 of a card.
void drawCardRows(Kit& kit, const CardRecord& card);

// Clears the screen and shows the card under the framed title.
void drawCardScreen(Kit& kit, std::string_view title, int titleColumn, const CardRecord& card);

}  // namespace talveron
