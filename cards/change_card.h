// Menu choice 4: find a card, retype its fields in place, append the edited card, and on request
// remove the old one with the deletion pass.
#pragma once

#include "app/app.h"

namespace talveron {

void changeCard(App& app);

}  // namespace talveron
