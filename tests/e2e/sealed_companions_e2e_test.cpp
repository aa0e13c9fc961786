// The companion commands of the real binary on a sealed card file: the passphrase typed on the
// terminal without echo, the same output as on the plain file, an import that Debian's age then
// opens, a wrong passphrase and no terminal at all. The directory holds nothing plain after any
// step.
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "cardfile/card_line.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/terminal_run.h"

namespace talveron::e2e {
namespace {

using testing::ageDecrypt;
using testing::kAge;
using testing::runOnTerminal;
using testing::TerminalRun;

constexpr std::string_view kPassphrase = "kiwi banana";

std::string line(const std::string& name, const std::string& account, const std::string& expires) {
  return cardLine(CardRecord{name, account, expires, "Box 1", "Town, ST", "555-0100", 1500, 20});
}

class SealedCompanionsE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kAge)) GTEST_SKIP() << "Debian's age is not installed";
    writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), kOld));
    sealed_ = readFile("MDX.AGE");
  }
  // The program with `arguments`, the passphrase typed at its prompt when `typed` is given.
  TerminalRun talveron(const std::vector<std::string>& arguments,
                       const std::optional<std::string>& typed) {
    std::vector<std::string> argv{TALVERON_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::pair<std::string, std::string>> answers;
    if (typed) answers.emplace_back("Passphrase: ", *typed);
    return runOnTerminal(dir(), argv, answers);
  }
  // The names in the directory that are not the test's own (those start with a dot).
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // No file in the directory holds a card's plain fields.
  void expectNothingPlain() const {
    for (const std::string& name : names()) {
      EXPECT_EQ(readFile(name).find("Box 1"), std::string::npos) << name;
      EXPECT_EQ(readFile(name).find("4000 1111"), std::string::npos) << name;
    }
  }

  const std::string kOld = line("First Bank", "4000 1111 2222 3333", "2/24") +
                           line("Caf\x82 Card", "5000 4444", "12/2099") +
                           line("Store", "6000 5555", "soon");
  std::string sealed_;
};

TEST_F(SealedCompanionsE2e, FindExportAndExpiringGiveWhatThePlainFileGives) {
  const std::vector<std::vector<std::string>> commands = {
      {"find", "bank", "--mask"}, {"export", "--format", "csv"}, {"expiring", "--within", "30"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const TerminalRun fromSealed = talveron(command, std::string(kPassphrase));
    EXPECT_EQ(names(), std::vector<std::string>{"MDX.AGE"});
    expectNothingPlain();
    // The passphrase was asked once and not echoed.
    EXPECT_EQ(fromSealed.terminal.find("Passphrase: "), fromSealed.terminal.rfind("Passphrase: "));
    EXPECT_EQ(fromSealed.terminal.find(kPassphrase), std::string::npos) << fromSealed.terminal;

    std::filesystem::rename(dir() / "MDX.AGE", dir() / ".sealed");
    writeFile("MDX.DAT", kOld);
    const TerminalRun fromPlain = talveron(command, std::nullopt);
    std::filesystem::remove(dir() / "MDX.DAT");
    std::filesystem::rename(dir() / ".sealed", dir() / "MDX.AGE");

    EXPECT_NE(fromPlain.out, "");
    EXPECT_EQ(fromSealed.out, fromPlain.out);
    EXPECT_EQ(fromSealed.status, fromPlain.status);
    EXPECT_EQ(fromSealed.err, "");
    EXPECT_EQ(readFile("MDX.AGE"), sealed_);
  }
}

TEST_F(SealedCompanionsE2e, AnImportThatAgeThenOpens) {
  writeFile("in.csv",
            "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n"
            "New Bank,7000 6666,1/30,Box 9,City 9,555-0009,100,5\n");
  const TerminalRun imported =
      talveron({"import", "--format", "csv", "in.csv"}, std::string(kPassphrase));
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "1 card added\n");
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(names(), (std::vector<std::string>{"MDX.AGE", "in.csv"}));
  expectNothingPlain();
  EXPECT_EQ(
      ageDecrypt(dir() / "MDX.AGE", kPassphrase),
      kOld + cardLine({"New Bank", "7000 6666", "1/30", "Box 9", "City 9", "555-0009", 100, 5}));
}

TEST_F(SealedCompanionsE2e, AWrongPassphraseOrNoTerminalIsOneLineAndStatusOne) {
  writeFile("in.csv",
            "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n"
            "New Bank,7000 6666,1/30,Box 9,City 9,555-0009,100,5\n");
  const TerminalRun wrong =
      talveron({"import", "--format", "csv", "in.csv", "--data", "A:"}, std::string("wrong"));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "talveron: MDX.AGE: wrong passphrase\n");
  EXPECT_EQ(readFile("MDX.AGE"), sealed_);
  EXPECT_EQ(names(), (std::vector<std::string>{"MDX.AGE", "in.csv"}));

  // Without a controlling terminal (a new session, as under cron) nothing can be asked.
  const std::string command = "cd '" + dir().string() + "' && setsid -w '" + TALVERON_BINARY +
                              "' find bank </dev/null >.out 2>.err";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(readFile(".out"), "");
  EXPECT_EQ(readFile(".err"),
            "talveron: MDX.AGE is sealed, and no passphrase was typed: it is read from the "
            "terminal (/dev/tty)\n");
  EXPECT_EQ(readFile("MDX.AGE"), sealed_);
  EXPECT_EQ(names(), (std::vector<std::string>{"MDX.AGE", "in.csv"}));
}

// Ctrl+C at the passphrase interrupts the command as it interrupts any other: one line, status
// 130, and the terminal gets its echo back.
TEST_F(SealedCompanionsE2e, CtrlCAtThePassphraseGivesUpAndLeavesTheTerminalAsItWas) {
  TmuxSession session(dir(), {}, {.redirections = "find Alpha"});
  ASSERT_TRUE(session.waitForText("Passphrase: ")) << session.picture();
  session.type("kiwi");
  session.press("C-c");
  EXPECT_EQ(session.waitForExit(), 130) << session.picture();
  EXPECT_TRUE(session.waitForText("talveron: interrupted")) << session.picture();
  EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
  EXPECT_EQ(readFile("MDX.AGE"), sealed_);
}

// A termination signal while the passphrase is typed ends the command as it ends the screens:
// one line, the status of the signal, and the terminal given its echo back.
TEST_F(SealedCompanionsE2e, ATerminationSignalAtThePassphraseEndsTheCommand) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TmuxSession session(dir(), {}, {.redirections = "find Alpha 2>.err"});
    ASSERT_TRUE(session.waitForText("Passphrase: ")) << session.picture();
    session.type("kiwi");
    session.signal(signal);
    EXPECT_EQ(session.waitForExit(), 128 + signal) << session.picture();
    EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
    EXPECT_EQ(readFile(".err"), "talveron: interrupted\n");
    EXPECT_EQ(readFile("MDX.AGE"), sealed_);
  }
}

}  // namespace
}  // namespace talveron::e2e
