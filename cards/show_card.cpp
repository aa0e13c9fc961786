/*
 * Asks for a card name, then has findCard search and show it.
 */
#include "cards/show_card.h"

#include "cards/card_search.h"

namespace talveron {

void showCard(App& app) {
  const std::string name = askCardName(app);
  findCard(app, name, {"Display Specific Record", 28, SearchFor::kShowing});
}

}  // namespace talveron
