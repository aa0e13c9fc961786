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
#include "tests/support/fault_matrix.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::CallTrace;
using testing::describe;
using testing::errorName;
using testing::FailureKind;
using testing::Harness;
using testing::rowText;
using Files = testing::DirectoryFiles;  // every file of the data directory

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
  std::vector<Files> between;        // states the operation passes through and may stop in
  const char* linkTarget = nullptr;  // MDX.DAT is a symbolic link to this file beside it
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
    // Through a symbolic link the link's target is replaced or added to, and the link stays.
    {"delete through a link",
     {{"MDX.DAT", kOld}},
     "A\rY\r\r",
     deleteCard,
     {{"MDX.DAT", line("B", "2")}},
     {},
     "cards.dat"},
    {"add through a link",
     {{"MDX.DAT", kOld}},
     kAddKeys,
     addCards,
     {{"MDX.DAT", kOld + kAddedLine}},
     {},
     "cards.dat"},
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
  bool returned = false;   // the operation came back as done
  bool abandoned = false;  // the user went back: the operation said it was given up
  bool fatal = false;      // the program ended with its report
  bool linkKept = true;    // a symbolic link at MDX.DAT is still one
  int messages = 0;
};

// How the user gives up after answering a failure a few times: by ending the program, or with
// ESCAPE on the empty reply (and yes to losing what was typed).
enum class GiveUp { kSignal, kEscape };

struct Faults {
  int call = -1;  // the place of the failing call in the clean run's sequence; -1 none
  int error = 0;
  bool forever = false;
  std::string thenCall;  // a second call kind that fails once after the first failure
  int patience = 1000;   // messages answered with ENTER before giving up
  GiveUp giveUp = GiveUp::kSignal;
};

// Runs the operation with the faults, answering each message with ENTER and giving up at the
// message after `patience` answers.
Outcome runOperation(const Operation& operation, const Faults& faults, CallTrace* calls = nullptr) {
  Harness h;
  for (const auto& [name, bytes] : operation.before) {
    if (name == "MDX.DAT" && operation.linkTarget != nullptr) {
      h.writeFile(operation.linkTarget, bytes);
      std::filesystem::create_symlink(operation.linkTarget, h.path("MDX.DAT"));
    } else {
      h.writeFile(name, bytes);
    }
  }
  h.kit.setColors(kYellow, kBlack, kBlack);
  h.terminal.type(operation.keys);
  Outcome run;
  h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
    if (rowText(screen, 25).find("Go back anyway (Y/N)?") != std::string::npos) {
      return Key::character('Y');
    }
    if (!messageAtCursor(screen)) return std::nullopt;
    if (++run.messages <= faults.patience) return keys::kEnter;
    if (faults.giveUp == GiveUp::kEscape) return keys::kEscape;
    h.terminal.raiseSignal(SIGTERM);
    return keys::kEnter;
  });
  if (faults.call >= 0) h.os.failAt(faults.call, faults.error, faults.forever);
  if (!faults.thenCall.empty()) h.os.thenFail(faults.thenCall, EIO);
  try {
    run.returned = h.run(operation.function) && h.terminal.keysLeft() == 0;
  } catch (const TerminationRequest&) {
  } catch (const OperationAbandoned&) {
    run.abandoned = true;
  } catch (const FatalError&) {
    run.fatal = true;
  }
  h.app.currentChoice.reset();
  if (calls != nullptr) *calls = CallTrace::of(h.os);
  run.files = testing::filesIn(h.dir());
  if (operation.linkTarget != nullptr) {
    run.linkKept = run.files["MDX.DAT"] == std::string("-> ") + operation.linkTarget;
    // The link stands for its target's bytes under MDX.DAT: the target itself is not listed again.
    if (run.linkKept) {
      run.files["MDX.DAT"] = run.files[operation.linkTarget];
      run.files.erase(operation.linkTarget);
    }
  }
  return run;
}

CallTrace cleanRun(const Operation& operation) {
  CallTrace calls;
  const Outcome clean = runOperation(operation, {}, &calls);
  EXPECT_TRUE(clean.returned) << operation.name;
  EXPECT_EQ(clean.files, operation.after) << operation.name << ": " << describe(clean.files);
  return calls;
}

// What a run left must be a state the operation knows: the old files, the new ones, or a state it
// passes through on purpose; the screen's claim must match it (done means the new files, given
// up means not the new ones); no temporary file is left (it would be an extra file); a link
// stays a link.
void expectHonest(const Operation& operation, const Outcome& run, const std::string& what) {
  bool known = run.files == operation.before || run.files == operation.after;
  for (const Files& state : operation.between) known = known || run.files == state;
  EXPECT_TRUE(known) << what << ": " << describe(run.files);
  if (run.returned) {
    EXPECT_EQ(run.files, operation.after) << what;
  }
  if (run.abandoned) {
    EXPECT_NE(run.files, operation.after) << what << ": given up, yet done";
  }
  EXPECT_TRUE(run.linkKept) << what << ": the link was replaced";
}

// Each call fails once with an error the recovery meets with a message, and for ever with it;
// once as interrupted, and once with an error the recovery does not know.
constexpr FailureKind kFailures[] = {
    {EINTR, false}, {EFBIG, false}, {EIO, false},  {EIO, true},     {ENOSPC, false},
    {ENOSPC, true}, {EROFS, false}, {EROFS, true}, {EDQUOT, false}, {EDQUOT, true},
};

TEST(FileFaults, EveryCallOfEveryWritingOperationFailingOnceOrForEver) {
  int runs = 0;
  for (const Operation& operation : kOperations) {
    const CallTrace clean = cleanRun(operation);
    testing::forEveryFault(clean, kFailures, [&](const testing::Fault& fault) {
      const std::string what = std::string(operation.name) + ", " + fault.describe(clean);
      const int error = fault.kind.error;
      if (error == EINTR) {
        // An interrupted call is made again: nothing shows.
        const Outcome interrupted = runOperation(operation, {fault.call, EINTR, false, "", 0});
        ++runs;
        EXPECT_TRUE(interrupted.returned && interrupted.messages == 0) << what;
        EXPECT_EQ(interrupted.files, operation.after) << what;
      } else if (error == EFBIG) {
        // An error the recovery does not know ends the program with its report, files intact. A
        // close comes after the flush or after reading only: its failure loses nothing.
        const Outcome unknown = runOperation(operation, {fault.call, EFBIG, false, "", 0});
        ++runs;
        const bool closing = clean.call(fault.call) == "close";
        EXPECT_EQ(unknown.fatal, !closing) << what;
        if (closing) {
          EXPECT_EQ(unknown.files, operation.after) << what;
        }
        expectHonest(operation, unknown, what);
      } else if (!fault.kind.forever) {
        // One failure, answered: the operation completes as if nothing had happened.
        const Outcome once = runOperation(operation, {fault.call, error, false, ""});
        ++runs;
        EXPECT_TRUE(once.returned) << what;
        EXPECT_EQ(once.files, operation.after) << what << ": " << describe(once.files);
      } else {
        for (const GiveUp giveUp : {GiveUp::kSignal, GiveUp::kEscape}) {
          const Outcome run = runOperation(operation, {fault.call, error, true, "", 3, giveUp});
          ++runs;
          expectHonest(operation, run,
                       what + (giveUp == GiveUp::kSignal ? ", SIGTERM" : ", ESCAPE"));
        }
      }
    });
  }
  std::printf("fault matrix: %d runs\n", runs);
}

// A second failure inside the recovery from the first: each call failing once, then the next call
// of each other kind the operation makes failing once too (a flush, then the cut-back after it).
TEST(FileFaults, ASecondFailureInsideTheRecovery) {
  int runs = 0;
  for (const Operation& operation : kOperations) {
    const CallTrace clean = cleanRun(operation);
    runs += testing::forEverySecondFault(clean, [&](const testing::Fault& fault) {
      const std::string what = std::string(operation.name) + ", " + fault.describe(clean);
      const Outcome run = runOperation(operation, {fault.call, EIO, false, fault.then});
      EXPECT_TRUE(run.returned) << what;
      EXPECT_EQ(run.files, operation.after) << what << ": " << describe(run.files);
    });
  }
  std::printf("second faults: %d runs\n", runs);
}

// The order that makes a replacement safe: the new file renamed into place, then the directory
// flushed, and only then the file that was read deleted; a deletion is flushed too before the
// operation returns, or a power cut could bring the file back.
TEST(FileFaults, TheDirectoryIsFlushedAfterTheRenameBeforeTheOldFileGoesAndAfterIt) {
  // The flushes the order asks for: after a rename, after the deletion of a file that was read,
  // and after a file was created.
  for (const Operation& operation : kOperations) {
    const CallTrace clean = cleanRun(operation);
    std::optional<size_t> rename;
    std::optional<size_t> flush;
    std::optional<size_t> deletion;
    std::optional<size_t> lastDirectoryFlush;
    for (size_t i = 0; i < clean.calls.size(); ++i) {
      const std::string& path = clean.paths[i];
      if (clean.calls[i] == "rename") rename = i;
      const bool onDirectory = path.find("MDX.") == std::string::npos;
      if (clean.calls[i] == "fsync" && onDirectory) lastDirectoryFlush = i;
      if (clean.calls[i] == "fsync" && rename && onDirectory) flush = i;
      if (clean.calls[i] == "unlink" && path.find(".new-") == std::string::npos) {
        ASSERT_TRUE(rename && flush && *rename < *flush) << operation.name << ": " << path;
        deletion = i;
      }
    }
    if (rename) {
      EXPECT_TRUE(flush) << operation.name << ": no flush after the rename";
    }
    if (deletion) {
      EXPECT_TRUE(flush && *flush > *deletion) << operation.name << ": no flush after the deletion";
    }
    // A card file the operation created is durable only with its directory's entry.
    if (operation.before.empty()) {
      EXPECT_TRUE(lastDirectoryFlush) << operation.name << ": no flush of the directory it made";
    }
  }
}

}  // namespace
}  // namespace talveron
