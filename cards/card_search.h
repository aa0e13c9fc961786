// Finding a card by its name: the name prompt, then each card of that exact name on the card
// screen with a question; the end of the file (or the 50th card) ends the search.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"

namespace talveron {

// Clears the screen and reads the name at row 12, column 23.
std::string askCardName(App& app);

enum class SearchFor {
  kShowing,
  kChanging,  // the card found will be changed: the data file is locked from the search on
};
struct CardSearch {
  std::string_view title;
  int titleColumn;
  SearchFor purpose;
};
// Shows each card named `name` under `title` and asks " Is this the record Y/N: ". Returns the
// card accepted with "Y" or "y" (the data file closed), or nothing when the file ended
// first: then "End of File." has been shown and the pause has passed.
const CardRecord* findCard(App& app, const std::string& name, CardSearch search);

// "End of File." on row 17, and a pause to read it; `pauseMs` 0 skips it.
void showEndOfFile(Kit& kit, int pauseMs);

}  // namespace talveron
