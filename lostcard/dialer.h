// The auto-dialer: how to dial (asked once per report) and one call per reported card.
#pragma once

#include "app/app.h"
#include "lostcard/report_settings.h"

namespace talveron {

// Tone or rotary, the port and the speed.
DialerSettings setUpDialer(App& app);

// Dials the card's telephone number and waits until the user ends the call with ENTER.
void dialCard(App& app, const DialerSettings& dialer, const CardRecord& card);

}  // namespace talveron
