#include "tests/support/harness.h"

#include "text/number_format.h"

namespace talveron {

void PrintTo(const CardRecord& card, std::ostream* out) {
  *out << "{\"" << card.name << "\", \"" << card.account << "\", \"" << card.expires << "\", \""
       << card.address << "\", \"" << card.cityStateZip << "\", \"" << card.phone << "\", "
       << card.creditLine << ", " << card.annualFee << "}";
}

}  // namespace talveron

namespace talveron::testing {

Harness::Harness() {
  app.dataPath = dir();
  store.setDataPath(app.dataPath);
  app.currentChoice.emplace(app.os, app.recovery, &store);
}

Harness::~Harness() {
  app.currentChoice.reset();
  store.endOperation();
}

bool Harness::run(const std::function<void(App&)>& function) {
  // Each run is a menu choice of its own; what it leaves open stays there to be looked at until
  // the next run starts.
  app.currentChoice.reset();
  store.endOperation();
  app.currentChoice.emplace(app.os, app.recovery, &store);
  // As when a menu choice returns, the cards the store held in memory for it are dropped.
  struct EndOperation {
    CardStore& store;
    ~EndOperation() { store.endOperation(); }
  } end{store};
  try {
    function(app);
    return true;
  } catch (const ScriptExhausted&) {
    return false;
  }
}

}  // namespace talveron::testing
