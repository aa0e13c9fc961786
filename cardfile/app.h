// The program's one context object: the screen kit, the file and device layer, and every value
// that lives for the whole run.
#pragma once

#include <string>

#include "cardfile/card_record.h"
#include "clock/clock.h"
#include "io/channel.h"
#include "io/device_settings.h"
#include "io/os.h"
#include "io/recovery.h"
#include "screen/kit.h"

namespace talveron {

struct App {
  App(Kit& kit, Clock& clock, Os& os, FailureHandler& failures, DeviceSettings devices)
      : kit(kit), clock(clock), os(os), recovery(failures), devices(std::move(devices)) {}

  Kit& kit;
  Clock& clock;
  Os& os;
  Recovery recovery;
  DeviceSettings devices;
  Channels channels;

  std::string dataPath;  // typed once at start-up, never empty afterwards
  CardTable cards;
};

}  // namespace talveron
