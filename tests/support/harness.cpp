#include "tests/support/harness.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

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
  std::string pattern = (std::filesystem::temp_directory_path() / "talveron-test-XXXXXX").string();
  dir_ = ::mkdtemp(pattern.data());
  app.dataPath = dir();
  store.setDataPath(app.dataPath);
  app.currentChoice.emplace(app.os, app.recovery, &store);
}

Harness::~Harness() {
  app.currentChoice.reset();
  store.endOperation();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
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

std::vector<std::string> Harness::namesOnDisk() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Harness::readFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Harness::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

}  // namespace talveron::testing
