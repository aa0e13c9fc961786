// The fault matrix: every operation that writes the user's files is run once cleanly to count its
// system calls, then again with each of those calls failing in turn, once (the user answers the
// message and the operation must complete) and for ever (the user answers a few times, then gives
// up by ending the program, or by going back with ESCAPE). Every run must leave each file exactly
// as it was before or as the clean run left it (or in a state the operation passes through on
// purpose), leave no temporary file, and never return as if done when the files say otherwise.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "cards/add_cards.h"
#include "cards/change_card.h"
#include "cards/delete_card.h"
#include "encoding/byte_map.h"
#include "encoding/encode_decode.h"
#include "screen/program_exit.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::rowText;
using Files = std::map<std::string, std::string>;  // every file of the data directory

std::string line(const std::string& name, const std::string& account) {
  return cardLine(CardRecord{name, account, "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

std::string encoded(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(encodeByte(static_cast<uint8_t>(c), 'k'));
  return bytes;
}

const std::string kOld = line("A", "1") + line("B", "2");

struct Operation {
  const char* name;
  Files before;
  std::string keys;
  void (*function)(App&);
  Files after;
  std::vector<Files> between;  // states the operation passes through and may stop in
};

const std::string kAddKeys = "C\r3\r100\r5\r1/99\rBox 3\rCity 3\r555-0003\rYEND\r\r";
const std::string kAddedLine = cardLine({"C", "3", "1/99", "Box 3", "City 3", "555-0003", 100, 5});
const std::string kShortLast = line("A", "1") + "\"B\",\"2\"\r\n";
const std::string kFarCtrlZ = "\x1a" + std::string(200, 'j');

const Operation kOperations[] = {
    // The append completes a last card the file leaves unfinished, in the same one step.
    {"add after a short last card",
     {{"MDX.DAT", kShortLast}},
     kAddKeys,
     addCards,
     {{"MDX.DAT", kShortLast + "\"\",\"\",\"\",\"\",0,0\r\n" + kAddedLine}},
     {}},
    // Before a Ctrl+Z far from the end the append is a rewrite.
    {"add before a far Ctrl+Z",
     {{"MDX.DAT", line("A", "1") + kFarCtrlZ}},
     kAddKeys,
     addCards,
     {{"MDX.DAT", line("A", "1") + kAddedLine + kFarCtrlZ}},
     {}},
    // A Ctrl+Z near the end gives way to the new card, by a rewrite too.
    {"add over a near Ctrl+Z",
     {{"MDX.DAT", line("A", "1") + "\x1a junk"}},
     kAddKeys,
     addCards,
     {{"MDX.DAT", line("A", "1") + kAddedLine}},
     {}},
    {"add", {{"MDX.DAT", kOld}}, kAddKeys, addCards, {{"MDX.DAT", kOld + kAddedLine}}, {}},
    // The first add creates the file; given up, it leaves none.
    {"first add", {}, kAddKeys, addCards, {{"MDX.DAT", kAddedLine}}, {}},
    {"change",
     {{"MDX.DAT", kOld}},
     "A\rYA2\r\r\r\r\r\r\r\rY\r\rYY\r\r",
     changeCard,
     {{"MDX.DAT", line("B", "2") + line("A2", "1")}},
     {{{"MDX.DAT", kOld + line("A2", "1")}}}},
    {"delete", {{"MDX.DAT", kOld}}, "A\rY\r\r", deleteCard, {{"MDX.DAT", line("B", "2")}}, {}},
    {"encode",
     {{"MDX.DAT", kOld}},
     "k\r\rY",
     encodeDataFile,
     {{"MDX.ENC", encoded(kOld)}},
     {{{"MDX.DAT", kOld}, {"MDX.ENC", encoded(kOld)}}}},
    {"decode",
     {{"MDX.ENC", encoded(kOld)}, {"MDX.DAT", line("Z", "9")}},
     "k\r\rY",
     decodeDataFile,
     {{"MDX.DAT", kOld}},
     {{{"MDX.ENC", encoded(kOld)}, {"MDX.DAT", kOld}}}},
};

Files filesOf(const Harness& h) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(h.dir())) {
    const std::string name = entry.path().filename().string();
    files[name] = h.readFile(name);
  }
  return files;
}

// A message of the recovery stands at the cursor, waiting for its reply.
bool messageAtCursor(const ScreenModel& screen) {
  std::string before;
  for (int column = 1; column < screen.column() && column <= kColumns; ++column) {
    before += static_cast<char>(screen.cell(screen.row(), column).character);
  }
  for (const std::string_view end : {"PRESS ENTER.", "NEW FILE NAME? ", "TO GO BACK."}) {
    if (before.size() >= end.size() &&
        before.compare(before.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

struct Outcome {
  Files files;
  bool returned = false;  // the operation came back as done
  int messages = 0;
};

// How the user gives up after answering a failure a few times: by ending the program, or with
// ESCAPE on the empty reply (and yes to losing what was typed).
enum class GiveUp { kSignal, kEscape };

// Runs the operation with call `failing` failing (none: -1), answering each message with ENTER
// and giving up at the message after `patience` answers.
Outcome runOperation(const Operation& operation, int failing, int error, bool forever, int patience,
                     GiveUp giveUp, std::vector<std::string>* trace = nullptr) {
  Harness h;
  for (const auto& [name, bytes] : operation.before) h.writeFile(name, bytes);
  h.kit.setColors(kYellow, kBlack, kBlack);
  h.terminal.type(operation.keys);
  Outcome run;
  h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
    if (rowText(screen, 25).find("Go back anyway (Y/N)?") != std::string::npos) {
      return Key::character('Y');
    }
    if (!messageAtCursor(screen)) return std::nullopt;
    if (++run.messages <= patience) return keys::kEnter;
    if (giveUp == GiveUp::kEscape) return keys::kEscape;
    h.terminal.raiseSignal(SIGTERM);
    return keys::kEnter;
  });
  if (failing >= 0) h.os.failAt(failing, error, forever);
  try {
    run.returned = h.run(operation.function) && h.terminal.keysLeft() == 0;
  } catch (const TerminationRequest&) {
  } catch (const OperationAbandoned&) {
  }
  h.app.channels.discardAll();
  h.app.recovery.endOfChoice();
  if (trace != nullptr) *trace = h.os.trace();
  run.files = filesOf(h);
  return run;
}

std::string describe(const Files& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += name + " (" + std::to_string(bytes.size()) + ") ";
  return text;
}

TEST(FileFaults, EveryCallOfEveryWritingOperationFailingOnceOrForEver) {
  int runs = 0;
  for (const Operation& operation : kOperations) {
    std::vector<std::string> trace;
    const Outcome clean = runOperation(operation, -1, 0, false, 0, GiveUp::kSignal, &trace);
    ASSERT_TRUE(clean.returned) << operation.name;
    ASSERT_EQ(clean.files, operation.after) << operation.name << ": " << describe(clean.files);
    for (int call = 0; call < static_cast<int>(trace.size()); ++call) {
      for (const int error : {EIO, ENOSPC}) {
        for (const bool forever : {false, true}) {
          const std::string what = std::string(operation.name) + ", call " + std::to_string(call) +
                                   " (" + trace[static_cast<size_t>(call)] + ") " +
                                   (error == EIO ? "EIO" : "ENOSPC") +
                                   (forever ? " for ever" : " once");
          if (!forever) {
            // One failure, answered: the operation completes as if nothing had happened.
            const Outcome run = runOperation(operation, call, error, false, 1000, GiveUp::kSignal);
            ++runs;
            EXPECT_TRUE(run.returned) << what;
            EXPECT_EQ(run.files, operation.after) << what << ": " << describe(run.files);
            continue;
          }
          for (const GiveUp giveUp : {GiveUp::kSignal, GiveUp::kEscape}) {
            const Outcome run = runOperation(operation, call, error, true, 3, giveUp);
            ++runs;
            const std::string how = what + (giveUp == GiveUp::kSignal ? ", SIGTERM" : ", ESCAPE");
            bool known = run.files == operation.before || run.files == operation.after;
            for (const Files& state : operation.between) known = known || run.files == state;
            // Old or new, never torn, and no temporary file left (it would be an extra file).
            EXPECT_TRUE(known) << how << ": " << describe(run.files);
            // Back as done only when it is done.
            if (run.returned) {
              EXPECT_EQ(run.files, operation.after) << how;
            }
          }
        }
      }
    }
  }
  std::printf("fault matrix: %d runs\n", runs);
}

}  // namespace
}  // namespace talveron
