// The companion commands beside the screens, for scripts and for moving cards between
// programs: find, expiring, export and import. Each reads the whole data file, prints UTF-8 and
// ends with a status: 0, 1 after one line on standard error, 2 for a usage error, and 3 when
// expiring lists a card.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "cli/expiry.h"
#include "io/os.h"
#include "seal/passphrase_prompt.h"

namespace talveron {

inline constexpr int kCardsListed = 3;

// Runs the command named by the first argument (see isCompanionCommand) and gives its status.
// The passphrase of a sealed card file comes from `prompt`.
int runCompanion(std::span<const std::string_view> arguments, Os& os, PassphrasePrompt& prompt,
                 const CalendarDate& today, std::ostream& out, std::ostream& err);

}  // namespace talveron
