// Adding one card to a data file of 1,000,000 cards on tmpfs (/dev/shm), against `wc -l` counting
// the lines of the same file. Each iteration is one round, the add (the end of a card-entry run:
// the scan that keeps the added card readable, the append and its flush) and then wc, back to
// back; the figures are the medians of the rounds: the ratio add / wc and both times. The target
// is a ratio of 3 or less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/app.h"
#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "cards/add_cards.h"
#include "shell/screen_recovery.h"
#include "tests/support/scripted_terminal.h"

extern char** environ;

namespace {

using namespace talveron;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

CardRecord sampleCard(int i) {
  return CardRecord{"Card " + std::to_string(i % 997),
                    std::to_string(4000000000LL + i),
                    "11/91",
                    "P.O. Box " + std::to_string(i % 1000),
                    "Springfield, ST 00000",
                    "800-555-0100",
                    static_cast<float>(1000 + i % 9000),
                    20.5f};
}

void writeMillionCards(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  for (int i = 0; i < 1000000; ++i) {
    appendCardLine(chunk, sampleCard(i));
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs `wc -l path` with its output thrown away; false when it does not exit 0.
bool countLines(const fs::path& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string file = path.string();
  char wc[] = "wc";
  char lines[] = "-l";
  char* argv[] = {wc, lines, file.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void BM_AddOneCardAgainstWc(benchmark::State& state) {
  const fs::path dir = fs::path("/dev/shm") / ("talveron-add-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path data = dir / "MDX.DAT";
  writeMillionCards(data);
  const auto size = fs::file_size(data);
  std::vector<double> addMs, wcMs, ratios;
  for (auto _ : state) {
    fs::resize_file(data, size);
    ScriptedTerminal terminal;
    terminal.type("\r");  // the data disk prompt
    FakeClock clock;
    Kit kit(terminal, clock);
    Os os;
    ScreenRecovery failures(kit);
    CardStore store(os);
    App app(kit, clock, store, failures, DeviceSettings{});
    const ChoiceScope scope(app);  // the menu choice the pass runs as
    app.dataPath = dir.string() + "/";
    app.cards[1] = sampleCard(7);
    app.cards[2].name = "END";

    const auto addStart = Clock::now();
    appendNewCards(app);
    const double added = std::chrono::duration<double, std::milli>(Clock::now() - addStart).count();
    state.SetIterationTime(added / 1000);

    const auto wcStart = Clock::now();
    if (!countLines(data)) {
      state.SkipWithError("wc failed");
      break;
    }
    const double counted =
        std::chrono::duration<double, std::milli>(Clock::now() - wcStart).count();
    if (fs::file_size(data) != size + cardLine(sampleCard(7)).size()) {
      state.SkipWithError("the card was not appended");
      break;
    }
    addMs.push_back(added);
    wcMs.push_back(counted);
    ratios.push_back(added / counted);
  }
  state.counters["ratio"] = median(ratios);
  state.counters["add_ms"] = median(addMs);
  state.counters["wc_ms"] = median(wcMs);
  fs::remove_all(dir);
}
BENCHMARK(BM_AddOneCardAgainstWc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
