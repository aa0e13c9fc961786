// A whole program without a terminal: the scripted keyboard, the kit, a faulty-on-demand system
// seam and the context object, with a fresh data directory for each test.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "screen/kit.h"
#include "shell/screen_recovery.h"
#include "store/card_store.h"
#include "tests/support/faulty_os.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_terminal.h"

namespace talveron {

// Cards in test failures, field by field.
void PrintTo(const CardRecord& card, std::ostream* out);

}  // namespace talveron

namespace talveron::testing {

class Harness {
 public:
  Harness();
  ~Harness();

  // Runs a function as a menu choice of its own until it returns or the scripted keys run out;
  // true when it returned.
  bool run(const std::function<void(App&)>& function);

  // The data directory, with a trailing "/", already set as the data path.
  std::string dir() const { return scratch_.dir().string() + "/"; }
  std::string path(const std::string& name) const { return scratch_.path(name); }
  std::string readFile(const std::string& name) const { return scratch_.readFile(name); }
  void writeFile(const std::string& name, const std::string& bytes) const {
    scratch_.writeFile(name, bytes);
  }
  bool exists(const std::string& name) const {
    return std::filesystem::exists(scratch_.dir() / name);
  }
  // The names in the data directory, as the system lists them (never through a seam), sorted.
  std::vector<std::string> namesOnDisk() const { return scratch_.names(); }

  const ScreenModel& screen() const { return kit.screen(); }

  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
  FaultyOs os{clock};
  // As in the program, the card code reaches the cards through the store, whose seam keeps a
  // sealed card file in memory and passes every other call to `os`.
  CardStore store{os};
  ScreenRecovery failures{kit};
  App app{kit, clock, store, failures, DeviceSettings{}};

 private:
  // Declared last: the directory goes right after the destructor's body, before the members
  // above are destroyed.
  ScratchDirectory scratch_{"talveron-test"};
};

}  // namespace talveron::testing
