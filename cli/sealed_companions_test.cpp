// The companion commands on a sealed card file (MDX.AGE and no MDX.DAT): the same output as on
// the plain file, an import sealed back into MDX.AGE and the refusals (an import's failing calls
// are in the fault matrix, shell/command_faults_test.cpp). No plain byte of a card is ever written
// to the disk: every write that reaches the system is looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "cli/card_columns.h"
#include "cli/command_run.h"
#include "cli/companions.h"
#include "io/directory_lock.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/watched_os.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::ScriptedPrompt;
using testing::WatchedOs;

constexpr CalendarDate kToday{2024, 3, 15};
constexpr std::string_view kPassphrase = "kiwi banana";

// The fields a test does not vary are fixed here; the address "Box 1" is also one of the texts
// WatchedOs looks for.
std::string line(const std::string& name, const std::string& account, const std::string& expires) {
  return cardLine({name, account, expires, "Box 1", "Town, ST", "555-0100", 1500, 20});
}

// The expiries differ in kind: on kToday the first has passed, the second is far ahead and the
// third cannot be read as a month. Byte 0x82 is é in code page 437, which the find command below
// gives as UTF-8.
const std::string kOld = line("First Bank", "4000 1111 2222 3333", "2/24") +
                         line("Caf\x82 Card", "5000 4444", "12/2099") +
                         line("Store", "6000 5555", "soon");
const std::string kCsvHeader =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n";
const std::string kImported = kCsvHeader + "New Bank,7000 6666,1/30,Box 9,City 9,555-0009,100,5\n";
// The card line that the one record of kImported must become, field by field. After an import it
// is expected right behind kOld.
const std::string kAddedLine =
    cardLine({"New Bank", "7000 6666", "1/30", "Box 9", "City 9", "555-0009", 100, 5});

// Plain fields of the cards above: no write that reaches the system may carry one.
const std::vector<std::string> kCardFields = {"Box 1", "Box 9", "4000 1111", "7000 6666"};

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

class SealedCompanions : public ::testing::Test {
 protected:
  void SetUp() override {
    h.writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), kOld));
    // Kept because sealing the same cards again would give other bytes. Tests compare the file
    // with this copy, or put it back.
    sealed_ = h.readFile("MDX.AGE");
  }

  Outcome run(std::vector<std::string_view> arguments, Os& os, PassphrasePrompt& prompt) {
    // The arguments are views, so the directory needs a named string that lives until runCompanion
    // has returned.
    const std::string data = h.dir();
    // Goes in behind the command name: find BANK becomes find --data, the directory, BANK. The
    // list must hold at least the command.
    arguments.insert(arguments.begin() + 1, {"--data", data});
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCompanion(arguments, os, prompt, kToday, out, err);
    return {status, out.str(), err.str()};
  }
  Outcome run(const std::vector<std::string_view>& arguments, std::vector<std::string> typed) {
    ScriptedPrompt prompt(std::move(typed));
    Outcome outcome = run(arguments, watched, prompt);
    // watched lasts for the whole test, so this covers the commands run on it before as well.
    EXPECT_FALSE(watched.leaked()) << arguments[0];
    return outcome;
  }

  // How many calls a clean import of in.csv makes.
  size_t cleanImportCalls() {
    h.writeFile("in.csv", kImported);
    WatchedOs clean(h.clock, kCardFields);
    EXPECT_EQ(importAfresh(clean).status, 0);
    return clean.trace().size();
  }

  // An import of in.csv into MDX.AGE as the test began.
  Outcome importAfresh(WatchedOs& os) {
    std::filesystem::remove(h.path("MDX.DAT"));
    h.writeFile("MDX.AGE", sealed_);
    ScriptedPrompt prompt({std::string(kPassphrase)});
    return run({"import", "--format", "csv", h.path("in.csv")}, os, prompt);
  }

  // The names in the data directory, sorted, with a space after each.
  std::string listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(h.dir())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order; sorting lets tests compare with one string.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + " ";
    return joined;
  }
  std::string opened() const {
    try {
      return std::string(openBytes(h.readFile("MDX.AGE"), kPassphrase).view());
    } catch (const SealError& error) {
      // A refusal is returned as text instead of thrown, so a failed comparison shows the reason
      // and the test goes on.
      return "(refused: " + error.message + ")";
    }
  }

  Harness h;
  WatchedOs watched{h.clock, kCardFields};
  std::string sealed_;  // MDX.AGE as the test began
};

TEST_F(SealedCompanions, ReadingCommandsGiveWhatTheyGiveOnThePlainFile) {
  const std::vector<std::vector<std::string_view>> commands = {
      {"find", "BANK"},
      {"find", "caf\u00e9", "--mask"},
      {"expiring"},
      {"export", "--format", "csv"},
      {"export", "--format", "keepass-xml"},
      {"export", "--format", "bitwarden-json"},
  };
  for (const std::vector<std::string_view>& command : commands) {
    // The last argument tells the three export rounds apart in a failure message.
    SCOPED_TRACE(command.back());
    const Outcome fromSealed = run(command, {std::string(kPassphrase)});
    EXPECT_EQ(listing(), "MDX.AGE ");
    h.writeFile("MDX.DAT", kOld);
    // The sealed file is moved aside so that the command finds only the plain one. Afterwards it
    // is moved back and MDX.DAT removed, which leaves the directory as the next round expects it.
    std::filesystem::rename(h.path("MDX.AGE"), h.path("sealed"));
    const Outcome fromPlain = run(command, {});
    std::filesystem::rename(h.path("sealed"), h.path("MDX.AGE"));
    std::filesystem::remove(h.path("MDX.DAT"));

    // Without this, two empty outputs would count as equal and prove nothing.
    EXPECT_NE(fromPlain.out, "");
    EXPECT_EQ(fromSealed.out, fromPlain.out);
    EXPECT_EQ(fromSealed.status, fromPlain.status);
    EXPECT_EQ(fromSealed.err, "");
    EXPECT_EQ(h.readFile("MDX.AGE"), sealed_);
  }
}

// A listing too long to hold is written by a second pass, over the cards in locked memory.
TEST_F(SealedCompanions, ALongListingReadsTheSealedCardsTwice) {
  std::string cards;
  for (int i = 0; i < 15000; ++i) {
    cards += line("Card " + std::to_string(i), "4000 0000 " + std::to_string(i), "1/20");
  }
  h.writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), cards));
  for (const std::vector<std::string_view>& command :
       std::vector<std::vector<std::string_view>>{{"find", "card", "--mask"}, {"expiring"}}) {
    const Outcome fromSealed = run(command, {std::string(kPassphrase)});
    std::filesystem::rename(h.path("MDX.AGE"), h.path("sealed"));
    h.writeFile("MDX.DAT", cards);
    const Outcome fromPlain = run(command, {});
    std::filesystem::remove(h.path("MDX.DAT"));
    std::filesystem::rename(h.path("sealed"), h.path("MDX.AGE"));
    EXPECT_EQ(std::count(fromPlain.out.begin(), fromPlain.out.end(), '\n'), 15000);
    EXPECT_GT(fromPlain.out.size(), CardColumns::kHeldBytes);
    EXPECT_EQ(fromSealed.out, fromPlain.out) << command[0];
    EXPECT_EQ(fromSealed.err, "") << command[0];
  }
}

TEST_F(SealedCompanions, ImportSealsTheCardsBackUnderTheSameHeader) {
  h.writeFile("in.csv", kImported);
  // Made here and not by the shorter run, so that the number of times it was asked can be checked.
  ScriptedPrompt prompt({std::string(kPassphrase)});
  const Outcome imported = run({"import", "--format", "csv", h.path("in.csv")}, watched, prompt);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "1 card added\n");
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(prompt.asked(), 1);
  EXPECT_FALSE(watched.leaked());
  EXPECT_EQ(listing(), "MDX.AGE in.csv ");
  EXPECT_EQ(opened(), kOld + kAddedLine);
  // The same header, so no key was derived anew; a fresh payload nonce after it.
  const std::string now = h.readFile("MDX.AGE");
  // The start of the line that closes the header. One past the end of that line, macEnd is where
  // the payload begins, with its nonce first.
  const size_t headerEnd = sealed_.find("\n--- ") + 1;
  const size_t macEnd = sealed_.find('\n', headerEnd) + 1;
  EXPECT_EQ(now.substr(0, macEnd), sealed_.substr(0, macEnd));
  EXPECT_NE(now.substr(macEnd, kPayloadNonceSize), sealed_.substr(macEnd, kPayloadNonceSize));
}

TEST_F(SealedCompanions, ALargeImportWaitsInMemoryToo) {
  // Cards past what the append keeps in memory: its temporary file is in memory as well.
  std::string csv = kCsvHeader;
  std::string added;
  for (int i = 0; added.size() < (2U << 20); ++i) {
    csv += "New Bank " + std::to_string(i) + ",7000 6666,1/30,Box 9,City 9,555-0009,100,5\n";
    added += cardLine({"New Bank " + std::to_string(i), "7000 6666", "1/30", "Box 9", "City 9",
                       "555-0009", 100, 5});
  }
  h.writeFile("in.csv", csv);
  ScriptedPrompt prompt({std::string(kPassphrase)});
  const Outcome imported = run({"import", "--format", "csv", h.path("in.csv")}, watched, prompt);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_FALSE(watched.leaked());
  EXPECT_EQ(listing(), "MDX.AGE in.csv ");
  EXPECT_EQ(opened(), kOld + added);
}

TEST_F(SealedCompanions, RefusalsAreOneLineAndLeaveMdxAgeAsItWas) {
  h.writeFile("in.csv", kImported);
  h.writeFile("bad.csv", kCsvHeader + "A,1,2,3,4,5,6,7\n\"B\"\"B\",1,2,3,4,5,6,7\n");
  const std::string age = h.path("MDX.AGE");
  const std::string in = h.path("in.csv");
  const std::string bad = h.path("bad.csv");
  const struct {
    std::vector<std::string_view> command;
    std::vector<std::string> typed;
    std::string error;
    int asked;
  } cases[] = {
      {{"find", "bank"}, {"wrong"}, age + ": wrong passphrase", 1},
      {{"import", "--format", "csv", in}, {"wrong"}, age + ": wrong passphrase", 1},
      {{"export", "--format", "csv"},
       {},
       age + " is sealed, and no passphrase was typed: it is read from the terminal (/dev/tty)",
       1},
      // The file is read as a stream into the open card file: a card that cannot be stored
      // refuses it there, and nothing of it is kept.
      {{"import", "--format", "csv", bad},
       {std::string(kPassphrase)},
       bad + " line 3: the name holds a double quote, which a card cannot store; nothing imported",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ScriptedPrompt prompt(c.typed);
    const Outcome refused = run(c.command, watched, prompt);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "talveron: " + c.error + "\n");
    EXPECT_EQ(prompt.asked(), c.asked);
    EXPECT_EQ(h.readFile("MDX.AGE"), sealed_);
    EXPECT_EQ(listing(), "MDX.AGE bad.csv in.csv ");
  }
  EXPECT_FALSE(watched.leaked());
}

TEST_F(SealedCompanions, AnImportWaitsForNoOtherProgram) {
  h.writeFile("in.csv", kImported);
  // Another program holds the data directory, as a menu choice that writes does.
  Os os;
  DirectoryLocks other(os);
  other.lockFor(h.path("MDX.AGE"));
  const Outcome refused =
      run({"import", "--format", "csv", h.path("in.csv")}, {std::string(kPassphrase)});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "talveron: " + h.path("MDX.DAT") +
                             " is in use by another program; try again when it is done\n");
  EXPECT_EQ(h.readFile("MDX.AGE"), sealed_);
  other.releaseAll();
  EXPECT_EQ(run({"import", "--format", "csv", h.path("in.csv")}, {std::string(kPassphrase)}).out,
            "1 card added\n");
  EXPECT_EQ(opened(), kOld + kAddedLine);
}

TEST_F(SealedCompanions, EveryFailingCallOfAnImportLeavesTheOldFileOrTheNew) {
  const size_t calls = cleanImportCalls();
  ASSERT_GT(calls, 10u);
  for (size_t call = 0; call < calls; ++call) {
    for (const bool forever : {false, true}) {
      const std::string where = "call " + std::to_string(call) + (forever ? " for ever" : " once");
      WatchedOs os(h.clock, kCardFields);
      os.failAt(static_cast<int>(call), EIO, forever);
      const Outcome outcome = importAfresh(os);
      const std::string now = opened();
      EXPECT_TRUE(now == kOld || now == kOld + kAddedLine) << where << ": " << now;
      // A command says it is done exactly when it has sealed the cards in: a failure after that
      // is a warning.
      EXPECT_EQ(outcome.status == 0, now == kOld + kAddedLine) << where << ": " << outcome.err;
      if (outcome.status == 0) {
        EXPECT_EQ(outcome.out, "1 card added\n") << where;
        EXPECT_TRUE(outcome.err.empty() || outcome.err.starts_with("talveron: warning: "))
            << where << ": " << outcome.err;
      } else {
        EXPECT_EQ(outcome.out, "") << where;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << where << ": " << outcome.err;
      }
      EXPECT_FALSE(os.leaked()) << where;
      EXPECT_EQ(listing(), "MDX.AGE in.csv ") << where;
    }
  }
}

// A termination signal at any call of an import: MDX.AGE holds the new card, and the status is
// 0, or it is as it was and the status is the signal's.
TEST_F(SealedCompanions, ASignalAtAnyCallOfAnImportSealsTheCardsInOrLeavesMdxAge) {
  const size_t calls = cleanImportCalls();
  int interrupted = 0;
  for (size_t call = 0; call < calls; ++call) {
    const std::string where = "SIGINT at call " + std::to_string(call);
    WatchedOs os(h.clock, kCardFields);
    int pending = 0;
    // The program's check goes to the real seam, below the one that keeps the cards in memory.
    os.onInterruption([&] {
      if (pending != 0) throw CommandInterrupted{pending};
    });
    os.whenCallAt(static_cast<int>(call), [&] { pending = SIGINT; });
    const Outcome outcome = importAfresh(os);
    if (outcome.status == 0) {
      EXPECT_EQ(opened(), kOld + kAddedLine) << where;
      EXPECT_EQ(outcome.out, "1 card added\n") << where;
    } else {
      ++interrupted;
      EXPECT_EQ(outcome.status, 128 + SIGINT) << where;
      EXPECT_EQ(h.readFile("MDX.AGE"), sealed_) << where;
      EXPECT_EQ(outcome.err, "talveron: interrupted\n") << where;
    }
    EXPECT_FALSE(os.leaked()) << where;
    EXPECT_EQ(listing(), "MDX.AGE in.csv ") << where;
  }
  EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace talveron
