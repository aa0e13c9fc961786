// The deletion pass over a data file of 1,000,000 cards with one card dropped, timed against
// `grep -v` removing the same line from the same file in the same run. Reports the ratio and the
// process's peak memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cardfile/card_line.h"
#include "cards/delete_card.h"
#include "screen/scripted_terminal.h"
#include "shell/app.h"

namespace {

using namespace talveron;
using Clock = std::chrono::steady_clock;

void writeMillionCards(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  for (int i = 0; i < 1000000; ++i) {
    const CardRecord card{i == 500000 ? "Victim" : "Card " + std::to_string(i % 997),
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

void BM_DeletionPassAgainstGrep(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("talveron-delete-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto data = dir / "MDX.DAT";
  const auto original = dir / "original.dat";
  writeMillionCards(original);
  const auto copyOriginal = [&](const std::filesystem::path& to) {
    std::filesystem::copy_file(original, to, std::filesystem::copy_options::overwrite_existing);
  };
  double passSeconds = 0, grepSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    copyOriginal(data);
    ScriptedTerminal terminal;
    terminal.type("Victim\rY\r\r");
    Kit kit(terminal);
    Os os;
    App app(kit, os, DeviceSettings{});
    app.dataPath = dir.string() + "/";
    state.ResumeTiming();

    const auto passStart = Clock::now();
    deleteCard(app);
    passSeconds += std::chrono::duration<double>(Clock::now() - passStart).count();

    state.PauseTiming();
    copyOriginal(dir / "grep.in");
    const std::string command = "grep -v '^\"Victim\",' " + (dir / "grep.in").string() + " > " +
                                (dir / "grep.out").string();
    const auto grepStart = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
    grepSeconds += std::chrono::duration<double>(Clock::now() - grepStart).count();
    if (std::filesystem::file_size(data) != std::filesystem::file_size(dir / "grep.out")) {
      state.SkipWithError("the pass and grep disagree");
    }
    state.ResumeTiming();
  }
  state.counters["pass_s"] = passSeconds / static_cast<double>(state.iterations());
  state.counters["grep_s"] = grepSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = passSeconds / grepSeconds;
  state.counters["peak_MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DeletionPassAgainstGrep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
