// The reading commands take no lock: run while another program appends cards in a loop, they
// see each append whole or not at all, never a torn card, and never an append that failed and
// was cut back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "cli/command_run.h"
#include "cli/companions.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_prompt.h"

namespace talveron {
namespace {

constexpr int kBatches = 60;
constexpr int kCardsPerBatch = 300;

// The real system seam, but the flush of every odd batch fails, slowly, after all of its bytes
// are written: that append is cut back.
class FailingOddFlushes : public Os {
 public:
  std::atomic<int> batch{0};

 protected:
  int callFsync(int fd) override {
    if (batch % 2 == 0) return Os::callFsync(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    errno = EIO;
    return -1;
  }
};

std::vector<CardRecord> batchOfCards(int batch) {
  std::vector<CardRecord> cards;
  for (int i = 0; i < kCardsPerBatch; ++i) {
    const std::string id = std::to_string(batch) + "-" + std::to_string(i);
    cards.push_back({"Card " + id, id + "-" + std::to_string(batch * 1000 + i), "1/20", "Box 1",
                     "Town", "555-" + id, 100, 0});
  }
  return cards;
}

// What is wrong with one listing: each line must be a whole card, each batch whole and one that
// was kept; "" when nothing is.
std::string problemIn(const std::string& listing) {
  static const std::regex kLine(R"(Card (\d+)-(\d+) +(\d+)-(\d+)-(\d+) +1/20  .*)");
  std::map<int, int> cardsOf;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("First")) continue;
    std::smatch match;
    if (!std::regex_match(line, match, kLine) || match[1] != match[3] || match[2] != match[4] ||
        std::stoi(match[5]) != std::stoi(match[1]) * 1000 + std::stoi(match[2])) {
      return "a torn card: " + line;
    }
    if (std::stoi(match[1]) % 2 != 0) return "a card of an append that was cut back: " + line;
    ++cardsOf[std::stoi(match[1])];
  }
  for (const auto& [batch, count] : cardsOf) {
    if (count != kCardsPerBatch) {
      return std::to_string(count) + " cards of the append of batch " + std::to_string(batch);
    }
  }
  return "";
}

TEST(ReadingWhileAppending, ReadersSeeWholeAppendsOnly) {
  testing::Harness h;
  h.writeFile("MDX.DAT", cardLine({"First", "1", "1/20", "", "", "", 0, 0}));
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    FailingOddFlushes os;
    for (int batch = 0; batch < kBatches; ++batch) {
      os.batch = batch;
      std::ostringstream out;
      std::ostringstream err;
      CommandRun run(os, out, err);
      const std::vector<CardRecord> cards = batchOfCards(batch);
      const int status = run.status([&] {
        appendCards(run.choice(), h.path("MDX.DAT"), cards);
        return 0;
      });
      EXPECT_EQ(status, batch % 2 == 0 ? 0 : 1) << err.str();
    }
    writing = false;
  });
  Os os;
  testing::ScriptedPrompt noTerminal;
  const std::string dir = h.dir();
  int reads = 0;
  for (bool last = false; !last; ++reads) {
    last = !writing;
    std::ostringstream out;
    std::ostringstream err;
    const bool finding = reads % 2 == 0;
    const std::vector<std::string_view> find = {"find", "card", "--data", dir};
    const std::vector<std::string_view> expiring = {"expiring", "--data", dir};
    const int status =
        runCompanion(finding ? find : expiring, os, noTerminal, {2024, 3, 15}, out, err);
    EXPECT_EQ(status, finding ? 0 : kCardsListed) << err.str();
    const std::string problem = problemIn(out.str());
    EXPECT_EQ(problem, "") << "read " << reads;
    if (!problem.empty()) break;
  }
  writer.join();
  EXPECT_GE(reads, 3);  // at least one read while the appends went on
}

}  // namespace
}  // namespace talveron
