// The card file at scale: reading a data file of 1,000,000 card lines through the card reader,
// the scan before an add, and appending 50 cards to it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "io/files.h"
#include "screen/kit.h"
#include "shell/screen_recovery.h"
#include "tests/support/scripted_terminal.h"

namespace {

using namespace talveron;

constexpr int kMillion = 1000000;

// The same i gives the same card, so runs can be compared: i = 1000 gives "Card 3", number
// 4000001000, "P.O. Box 0" and the amount 2000. Names repeat after 997 cards, the numbers do not.
CardRecord sampleCard(int i) {
  return CardRecord{"Card " + std::to_string(i % 997),
                    std::to_string(4000000000 + i),
                    "11/91",
                    "P.O. Box " + std::to_string(i % 1000),
                    "Springfield, ST 00000",
                    "800-555-0100",
                    static_cast<float>(1000 + i % 9000),
                    20.5f};
}

// The million-card file, made once per run.
const std::string& millionCardFile() {
  // Initialised on the first call, which both benchmarks make before their timed loops, so writing
  // the file is not measured.
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("talveron-bench-" + std::to_string(getpid()) + ".DAT"))
                                 .string();
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    for (int i = 0; i < kMillion; ++i) {
      appendCardLine(chunk, sampleCard(i));
      if (chunk.size() > (1 << 20)) {
        out << chunk;
        chunk.clear();
      }
    }
    out << chunk;
    // The stream is destroyed as the lambda returns, which flushes the last bytes before a caller
    // opens the file.
    return file;
  }();
  return path;
}

// Members are built in the order declared, and the later ones take the earlier ones, so the order
// must stay.
struct Context {
  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
  ScreenRecovery failures{kit};
  Recovery recovery{failures};
  Os os;
  MenuChoice menuChoice{os, recovery};
  MenuChoice& choice() { return menuChoice; }
};

// Has to run before BM_AppendFiftyCards, which lengthens the same file: the count of kMillion fits
// the file only as first written.
void BM_ReadMillionCards(benchmark::State& state) {
  const std::string& path = millionCardFile();
  Context context;
  for (auto _ : state) {
    CardReader reader(InputFile::open(context.choice(), path));
    CardRecord card;
    int cards = 0;
    while (!reader.atEnd()) {
      reader.readCard(card);
      ++cards;
    }
    reader.close();
    if (cards != kMillion) state.SkipWithError("wrong card count");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadMillionCards)->Unit(benchmark::kMillisecond);

// The scan an add makes before it appends: what the last card of the file lacks, read through a
// million card lines (bench/add_bench.cpp times the whole add against wc -l).
void BM_LastCardScan(benchmark::State& state) {
  const std::string& path = millionCardFile();
  Context context;
  for (auto _ : state) {
    const std::unique_ptr<InputFile> file = InputFile::open(context.choice(), path);
    if (!lastCardCompletion(*file).empty()) state.SkipWithError("the last card is not whole");
    file->close();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LastCardScan)->Unit(benchmark::kMillisecond);

// Opens without lastCardCompletion, so unlike openForAdding it times no search for an unfinished
// card. Each iteration leaves the file 50 cards longer.
void BM_AppendFiftyCards(benchmark::State& state) {
  const std::string& path = millionCardFile();
  Context context;
  for (auto _ : state) {
    auto file = AppendFile::open(context.choice(), path);
    for (int i = 0; i < 50; ++i) file->write(cardLine(sampleCard(i)));
    file->close();
  }
}
BENCHMARK(BM_AppendFiftyCards)->Unit(benchmark::kMillisecond);

// Removes the file when the benchmarks are done.
struct Cleanup {
  ~Cleanup() {
    std::error_code ignored;
    std::filesystem::remove(millionCardFile(), ignored);
  }
} cleanup;

}  // namespace
