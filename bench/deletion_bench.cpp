// The deletion pass over a data file of 1,000,000 cards with one card dropped, against `grep -v`
// removing the same line from the same file. Each iteration is one round, the pass and then grep
// back to back; the figures are the medians of the rounds: the ratio pass / grep, both times, and
// the process's peak memory. On tmpfs (/dev/shm) grep writes as it likes; on the disk (a directory
// beside this program, or DISK_DIR) its output is flushed with fsync, as the pass flushes its own.
//
// Three passes: the program's own (deleteCard); every kept card written as its card line; and
// every kept card copied as it stood, a run of whole card lines at a time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/data_disk.h"
#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "cards/delete_card.h"
#include "shell/screen_recovery.h"
#include "tests/support/scripted_terminal.h"

namespace {

using namespace talveron;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kVictim = "Victim";

void writeMillionCards(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  for (int i = 0; i < 1000000; ++i) {
    const CardRecord card{i == 500000 ? std::string(kVictim) : "Card " + std::to_string(i % 997),
                          std::to_string(4000000000LL + i),
                          "11/91",
                          "P.O. Box " + std::to_string(i % 1000),
                          "Springfield, ST 00000",
                          "800-555-0100",
                          static_cast<float>(1000 + i % 9000),
                          20.5f};
    appendCardLine(chunk, card);
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk;
}

long peakKilobytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

enum class Medium { kTmpfs, kDisk };
enum class Pass { kProgram, kCardLines, kCopyCardLines };

fs::path mediumRoot(Medium medium) {
  if (medium == Medium::kTmpfs) return "/dev/shm";
  if (const char* dir = std::getenv("DISK_DIR")) return dir;
  return fs::read_symlink("/proc/self/exe").parent_path();
}

// Every kept card written as its card line.
void cardLinePass(CardReader& reader, Rewrite& out) {
  CardRecord card;
  std::string line;
  while (!reader.atEnd()) {
    reader.readCard(card);
    if (card.name == kVictim) continue;
    line.clear();
    appendCardLine(line, card);
    out.write(line);
  }
}

// Every kept card copied as it stood, a run of whole card lines at a time as the program's pass
// copies them; a card whose line is not whole in the bytes read ahead is written as its card line.
void copyingPass(CardReader& reader, Rewrite& out) {
  const std::string victim(kVictim);
  CardRecord card;
  while (!reader.atEnd()) {
    long count = 0;
    const std::string_view run =
        reader.cardLinesAhead(&victim, std::numeric_limits<long>::max(), count);
    if (count > 0) {
      out.write(run);
      reader.takeCardLines(run);
      continue;
    }
    reader.readCard(card);
    if (card.name != kVictim) out.write(cardLine(card));
  }
}

void BM_DeletionAgainstGrep(benchmark::State& state, Medium medium, Pass kind) {
  const fs::path dir = mediumRoot(medium) / ("talveron-delete-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path data = dir / "MDX.DAT";
  const fs::path original = dir / "original.dat";
  const fs::path grepOut = dir / "grep.out";
  writeMillionCards(original);
  const std::string grep = "grep -v '^\"" + std::string(kVictim) + "\",' '" + original.string() +
                           "' > '" + grepOut.string() + "'" +
                           (medium == Medium::kDisk ? " && sync '" + grepOut.string() + "'" : "");
  std::vector<double> passMs, grepMs, ratios;
  for (auto _ : state) {
    fs::copy_file(original, data, fs::copy_options::overwrite_existing);
    fs::remove(grepOut);
    ::sync();
    ScriptedTerminal terminal;
    terminal.type(std::string(kVictim) + "\rY\r\r");
    FakeClock clock;
    Kit kit(terminal, clock);
    Os os;
    ScreenRecovery failures(kit);
    CardStore store(os);
    App app(kit, clock, store, failures, DeviceSettings{});
    app.dataPath = dir.string() + "/";
    store.setDataPath(app.dataPath);
    // As the menu runs a choice: its lock, and the store's pick, last for the choice.
    const ChoiceScope scope(app);

    const auto passStart = Clock::now();
    if (kind == Pass::kProgram) {
      deleteCard(app);
    } else {
      const std::unique_ptr<CardReader> reader = openCardReader(app.choice(), dataFilePath(app));
      auto out = std::make_unique<Rewrite>(app.choice(), dataFilePath(app));
      out->start();
      if (kind == Pass::kCardLines) {
        cardLinePass(*reader, *out);
      } else {
        copyingPass(*reader, *out);
      }
      reader->close();
      out->commit();
      out->syncDirectory();
    }
    const double pass = std::chrono::duration<double, std::milli>(Clock::now() - passStart).count();
    state.SetIterationTime(pass / 1000);

    const auto grepStart = Clock::now();
    if (std::system(grep.c_str()) != 0) {
      state.SkipWithError("grep failed");
      break;
    }
    const double grepped =
        std::chrono::duration<double, std::milli>(Clock::now() - grepStart).count();
    if (fs::file_size(data) != fs::file_size(grepOut)) {
      state.SkipWithError("the pass and grep disagree");
      break;
    }
    passMs.push_back(pass);
    grepMs.push_back(grepped);
    ratios.push_back(pass / grepped);
  }
  state.counters["ratio"] = median(ratios);
  state.counters["pass_ms"] = median(passMs);
  state.counters["grep_ms"] = median(grepMs);
  state.counters["peak_MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
  fs::remove_all(dir);
}

// Five rounds of each pass on each medium; the targets are a ratio of 1.0 on tmpfs and 0.8 on
// the disk.
const bool kRegistered = [] {
  const std::pair<const char*, Medium> media[] = {{"tmpfs", Medium::kTmpfs},
                                                  {"disk", Medium::kDisk}};
  const std::pair<const char*, Pass> passes[] = {{"program", Pass::kProgram},
                                                 {"card_lines", Pass::kCardLines},
                                                 {"copy_card_lines", Pass::kCopyCardLines}};
  for (const auto& [passName, pass] : passes) {
    for (const auto& [mediumName, medium] : media) {
      const std::string name = std::string("BM_DeletionAgainstGrep/") + mediumName + "/" + passName;
      benchmark::RegisterBenchmark(name.c_str(), BM_DeletionAgainstGrep, medium, pass)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5);
    }
  }
  return true;
}();

}  // namespace
