// Menu choice 2: find a card by its name and show it.
#pragma once

#include "app/app.h"

namespace talveron {

void showCard(App& app);

}  // namespace talveron
