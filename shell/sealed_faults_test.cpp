// The fault matrix of a menu choice on a sealed card file: each system call of a clean run (the
// choice's reading of MDX.AGE and the sealing back) failing in turn, once and for ever. MDX.AGE is
// always the old sealed file or the new one, never torn; no plain byte of a card reaches the
// disk at any point (the directory is looked at whenever a failure is shown, and at the end); no
// temporary file is left.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "cards/add_cards.h"
#include "cards/delete_card.h"
#include "screen/keys.h"
#include "screen/program_exit.h"
#include "shell/sealed_card_file.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/sealed_bytes.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::rowText;

constexpr std::string_view kPassphrase = "kiwi banana";

std::string line(const std::string& name, const std::string& account) {
  return cardLine(CardRecord{name, account, "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

const std::string kOld = line("A", "1") + line("B", "2");
const std::string kAdded = cardLine({"C", "3", "1/99", "Box 3", "City 3", "555-0003", 100, 5});

struct Operation {
  const char* name;
  int choice;
  void (*function)(App&);
  std::string keys;
  std::string after;  // what MDX.AGE holds once the choice is done
};

const Operation kOperations[] = {
    {"add", 3, addCards, "C\r3\r100\r5\r1/99\rBox 3\rCity 3\r555-0003\rYEND\r\r", kOld + kAdded},
    {"delete", 6, deleteCard, "A\rY\r\r", line("B", "2")},
};

enum class GiveUp { kNone, kSignal, kEscape };

struct Outcome {
  std::string sealed;  // MDX.AGE opened, "(torn)" when it does not open
  bool returned = false;
  bool fatal = false;
  int messages = 0;
  std::vector<std::string> calls;
  std::vector<std::string> leaks;  // what was on the disk that must never be
};

bool messageAtCursor(const ScreenModel& screen) {
  const std::string row =
      rowText(screen, screen.row()).substr(0, static_cast<size_t>(screen.column() - 1));
  for (const std::string_view end : {"PRESS ENTER.", "NEW FILE NAME? ", "TO GO BACK."}) {
    if (row.size() >= end.size() && row.compare(row.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

// Anything on the disk but MDX.AGE and a rewrite's temporary file of it, or any file that holds
// a plain card field.
void lookForLeaks(const Harness& h, bool finished, std::vector<std::string>& leaks) {
  for (const auto& entry : std::filesystem::directory_iterator(h.dir())) {
    const std::string name = entry.path().filename().string();
    const bool temporary = name.rfind("MDX.AGE.new-", 0) == 0;
    if (name != "MDX.AGE" && (finished || !temporary)) leaks.push_back(name);
    const std::string bytes = h.readFile(name);
    if (bytes.find("Box 1") != std::string::npos || bytes.find("Box 3") != std::string::npos) {
      leaks.push_back(name + " (plain)");
    }
  }
}

Outcome run(const Operation& operation, int call, int error, bool forever, GiveUp giveUp) {
  Harness h;
  h.writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), kOld));
  SealedCardFile file(h.app);
  h.terminal.type(std::string(kPassphrase) + "\r");
  EXPECT_TRUE(file.open());
  const int start = static_cast<int>(h.os.trace().size());
  Outcome outcome;
  h.terminal.type(operation.keys);
  h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
    if (rowText(screen, 25).find("Go back anyway (Y/N)?") != std::string::npos) {
      return Key::character('Y');
    }
    if (!messageAtCursor(screen)) return std::nullopt;
    lookForLeaks(h, false, outcome.leaks);
    if (++outcome.messages <= 3 || giveUp == GiveUp::kNone) return keys::kEnter;
    if (giveUp == GiveUp::kEscape) return keys::kEscape;
    h.terminal.raiseSignal(SIGTERM);
    return keys::kEnter;
  });
  if (call >= 0) h.os.failAt(start + call, error, forever);
  try {
    outcome.returned = h.run(
        [&](App& app) { file.runChoice(operation.choice, [&] { operation.function(app); }); });
  } catch (const TerminationRequest&) {
  } catch (const OperationAbandoned&) {
  } catch (const FatalError&) {
    outcome.fatal = true;
  }
  h.app.currentChoice.reset();
  outcome.calls.assign(h.os.trace().begin() + start, h.os.trace().end());
  lookForLeaks(h, true, outcome.leaks);
  try {
    outcome.sealed = std::string(openBytes(h.readFile("MDX.AGE"), kPassphrase).view());
  } catch (const SealError&) {
    outcome.sealed = "(torn)";
  }
  return outcome;
}

TEST(SealedFaults, EveryCallOfAChoiceOnASealedFileFailingOnceOrForEver) {
  int runs = 0;
  for (const Operation& operation : kOperations) {
    const Outcome clean = run(operation, -1, 0, false, GiveUp::kNone);
    ASSERT_TRUE(clean.returned) << operation.name;
    ASSERT_EQ(clean.sealed, operation.after) << operation.name;
    EXPECT_TRUE(clean.leaks.empty()) << operation.name;
    for (int call = 0; call < static_cast<int>(clean.calls.size()); ++call) {
      const std::string where = std::string(operation.name) + ", call " + std::to_string(call) +
                                " (" + clean.calls[static_cast<size_t>(call)] + ")";
      const Outcome interrupted = run(operation, call, EINTR, false, GiveUp::kNone);
      EXPECT_TRUE(interrupted.returned && interrupted.messages == 0) << where << " EINTR";
      EXPECT_EQ(interrupted.sealed, operation.after) << where << " EINTR";
      for (const int error : {EIO, ENOSPC, EROFS}) {
        const Outcome once = run(operation, call, error, false, GiveUp::kNone);
        EXPECT_TRUE(once.returned) << where << " once, errno " << error;
        EXPECT_EQ(once.sealed, operation.after) << where << " once, errno " << error;
        EXPECT_TRUE(once.leaks.empty()) << where << ": " << once.leaks.front();
        for (const GiveUp giveUp : {GiveUp::kSignal, GiveUp::kEscape}) {
          const Outcome given = run(operation, call, error, true, giveUp);
          const std::string what = where + " for ever, errno " + std::to_string(error);
          EXPECT_TRUE(given.sealed == kOld || given.sealed == operation.after)
              << what << ": " << given.sealed;
          EXPECT_TRUE(given.leaks.empty()) << what << ": " << given.leaks.front();
          runs += 1;
        }
        runs += 1;
      }
      // An error the recovery does not know ends the program; MDX.AGE is old or new.
      const Outcome unknown = run(operation, call, EFBIG, false, GiveUp::kNone);
      EXPECT_TRUE(unknown.sealed == kOld || unknown.sealed == operation.after) << where << " EFBIG";
      EXPECT_TRUE(unknown.leaks.empty()) << where << " EFBIG";
      runs += 2;
    }
  }
  std::printf("sealed fault matrix: %d runs\n", runs);
}

}  // namespace
}  // namespace talveron
