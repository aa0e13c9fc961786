// The program's one context object: the screen kit, the file and device layer, and every value
// that lives for the whole run.
#pragma once

#include <cassert>
#include <optional>
#include <string>

#include "cardfile/card_record.h"
#include "clock/clock.h"
#include "io/device_settings.h"
#include "io/menu_choice.h"
#include "io/os.h"
#include "recovery/recovery.h"
#include "screen/kit.h"
#include "store/card_store.h"

namespace talveron {

struct App {
  App(Kit& screenKit, Clock& theClock, CardStore& cardStore, FailureHandler& failures,
      DeviceSettings deviceSettings)
      : kit(screenKit),
        clock(theClock),
        store(cardStore),
        os(cardStore.os()),
        recovery(failures),
        devices(std::move(deviceSettings)) {}

  Kit& kit;
  Clock& clock;
  CardStore& store;  // the cards, plain or sealed
  Os& os;            // the store's seam: every file and device call
  Recovery recovery;
  DeviceSettings devices;

  // What the menu choice that runs now holds (its lock, the names typed, what is at stake).
  MenuChoice& choice() {
    assert(currentChoice);
    return *currentChoice;
  }
  std::optional<MenuChoice> currentChoice;

  std::string dataPath;  // typed once at start-up, never empty afterwards
  CardTable cards;
};

// A menu choice, for as long as this lives: made when the choice starts, destroyed when it
// returns to the menu, however it returns.
class ChoiceScope {
 public:
  explicit ChoiceScope(App& app) : app_(app) {
    app_.currentChoice.emplace(app.os, app.recovery, &app.store);
  }
  ChoiceScope(const ChoiceScope&) = delete;
  ChoiceScope& operator=(const ChoiceScope&) = delete;
  ~ChoiceScope() {
    app_.currentChoice.reset();
    app_.store.endOperation();
  }

 private:
  App& app_;
};

}  // namespace talveron
