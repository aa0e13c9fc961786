// The plain cards of a sealed card file in the real program's memory, with the program run as a
// plain user under Debian's default limit on locked memory (8 MiB) and its memory read from
// outside as root (/proc/PID/smaps and /proc/PID/mem). A card number is looked for as plain bytes
// and inside arrays of cells (the screen model's, the terminal library's):
//  - while the program holds a card (the card table keeps what the last choice read, the screens
//    show it), every copy lies in memory kept out of swap;
//  - once the run is over (stopped in its exit: main has returned, every object is destroyed,
//    the terminal library's screens are deleted) nothing holds a card any more, and every block
//    that held one was wiped when it was freed: no byte of a card is left anywhere in the
//    process, except in stack frames already popped, which nothing wipes (they are reused, and
//    lie in the locked part of the stack).
// With a limit too low for it, the screens say so once on the bottom row and a command once on
// standard error.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

#include "cardfile/card_line.h"
#include "io/locked_memory.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_memory.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/terminal_reading.h"
#include "tests/support/terminal_run.h"

namespace talveron::e2e {
namespace {

using testing::runOnTerminal;
using testing::TerminalRun;

constexpr std::string_view kPassphrase = "plum orchard 7";
constexpr uid_t kNobody = 65534;
const std::string kAsPlainUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";
const std::string kDefaultLimit = "prlimit --memlock=8388608:8388608";
// Numbers no other text of the program could hold by chance.
const std::string kZeta = "7391046285173904";   // typed in the session, then deleted
const std::string kOmega = "6011739204815526";  // in the file from the start
// Omega's city: longer than the few bytes that freeing a block writes over (see
// expectNothingHolds).
const std::string kOmegaCity = "Quillfeather Junction, ND 58401";
constexpr std::string_view kScreensNotice =
    "The limit on locked memory (ulimit -l) is too low: the cards may reach swap.";
constexpr std::string_view kCommandNotice =
    "talveron: the limit on locked memory (ulimit -l) is too low: the cards may reach swap\n";

std::string line(const std::string& name, const std::string& account,
                 const std::string& city = "Town, ST") {
  return cardLine(CardRecord{name, account, "11/29", "Box 1", city, "555-0100", 1500, 20});
}

// 48 cards (and `more`), then Omega: a full table once one card is added.
std::string fortyNineCards(const std::string& more = "") {
  std::string plain;
  for (int i = 0; i < 48; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    plain += line("Card " + number, "49275303181200" + number);
  }
  return plain + more + line("Omega", kOmega, kOmegaCity);
}

void expectAllLocked(const std::vector<Occurrence>& found, std::string_view what) {
  for (const Occurrence& occurrence : found) {
    EXPECT_TRUE(occurrence.mapping.locked) << what << " outside locked memory:\n"
                                           << describe(found);
  }
}

// At the end of the run: only popped stack frames (in the locked part of the stack) may still
// hold `text`. Parts of it are looked for as well: freeing a block writes the allocator's own
// pointers over its first 16 bytes, which would hide a text that lay there unwiped; what follows
// them stays.
void expectNothingHolds(const ProcessMemory& memory, std::string_view text, uintptr_t sp) {
  const size_t half = text.size() / 2;
  std::vector<std::string_view> pieces{text, text.substr(0, half), text.substr(half)};
  if (text.size() >= 28) pieces.push_back(text.substr(16));
  for (const std::string_view piece : pieces) {
    const std::vector<Occurrence> found = memory.find(piece);
    for (const Occurrence& occurrence : found) {
      EXPECT_TRUE(inPoppedFrames(occurrence, sp) && occurrence.mapping.locked)
          << piece << " left behind (stack pointer " << std::hex << sp << "):\n"
          << describe(found);
    }
  }
}

class LockedMemoryE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (!kHeapReplaced) {
      GTEST_SKIP() << "a sanitizer build keeps the sanitizer's allocator, which neither locks "
                      "nor wipes the heap";
    }
    if (::geteuid() != 0) {
      GTEST_SKIP() << "runs the program as another user and reads its memory: needs root";
    }
    seal(fortyNineCards());
    ASSERT_EQ(::chown(dir().c_str(), kNobody, kNobody), 0);
  }
  void seal(const std::string& plain) const {
    writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), plain));
    ASSERT_EQ(::chown((dir() / "MDX.AGE").c_str(), kNobody, kNobody), 0);
  }
};

void reachSealedMenu(TmuxSession& session) {
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  enter(session, "A:");
  ASSERT_TRUE(session.waitForText("Enter passphrase:", 12)) << session.picture();
  enter(session, std::string(kPassphrase));
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

// Menu choice 1 on the screen, paged on to the last page, where Omega and Zeta are.
void listToLastPage(TmuxSession& session) {
  startListing(session);
  if (::testing::Test::HasFatalFailure()) return;
  for (const char* lastOfPage : {"Card 09", "Card 19", "Card 29", "Card 39"}) {
    ASSERT_TRUE(session.waitForText(lastOfPage)) << session.picture();
    session.press("Enter");
  }
  ASSERT_TRUE(session.waitForText("Zeta")) << session.picture();
  ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
}

TEST_F(LockedMemoryE2e, ASessionKeepsEveryCopyOfACardLockedAndLeavesNoneBehind) {
  TmuxSession session(dir(), {}, {.runUnder = kDefaultLimit + " " + kAsPlainUser});
  reachSealedMenu(session);
  EXPECT_EQ(session.rows()[24].find("locked memory"), std::string::npos) << session.picture();
  {
    // The passphrase was wiped once it opened the file: no key typed stays behind either.
    const ProcessMemory memory(session.pid());
    expectNothingHolds(memory, kPassphrase, memory.stackPointer());
  }
  addOneCard(session,
             {"Zeta", kZeta.c_str(), "1500", "20", "11/29", "Box 9", "Town, ST", "555-0199"});
  if (HasFatalFailure()) return;
  {
    // The card table keeps the cards typed.
    const std::vector<Occurrence> found = ProcessMemory(session.pid()).find(kZeta);
    EXPECT_FALSE(found.empty());
    expectAllLocked(found, "after the card was added, Zeta");
  }

  listToLastPage(session);
  if (HasFatalFailure()) return;
  {
    // On the screen: in the screen model's cells and the terminal library's as well.
    const std::vector<Occurrence> found = ProcessMemory(session.pid()).find(kZeta);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const Occurrence& occurrence) {
      return occurrence.stride > 1;
    })) << describe(found);
    expectAllLocked(found, "while it is listed, Zeta");
  }
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  deleteOneCard(session, "Zeta");
  if (HasFatalFailure()) return;
  {
    // The deletion pass read every card into the table, which keeps them (the last slot shows
    // the card that was deleted); none of them anywhere but in locked memory.
    const ProcessMemory memory(session.pid());
    expectAllLocked(memory.find(kZeta), "after its deletion, Zeta");
    expectAllLocked(memory.find(kOmega), "at the menu, Omega");
  }

  ExitStop stop(session.pid());
  if (!stop.attached()) GTEST_SKIP() << "the program cannot be traced here";
  session.type("8");
  ASSERT_TRUE(stop.waitForExit()) << session.picture();
  const ProcessMemory memory(session.pid());
  const uintptr_t sp = memory.stackPointer();
  ASSERT_NE(sp, 0U);
  expectNothingHolds(memory, kZeta, sp);
  expectNothingHolds(memory, kOmega, sp);
  expectNothingHolds(memory, kOmegaCity, sp);
  expectNothingHolds(memory, "4927530318120007", sp);
  expectNothingHolds(memory, kPassphrase, sp);
  stop.release();
  EXPECT_EQ(session.waitForExit(), 0);
}

// The program on a pseudo-terminal of its own, as its child, so that it can be traced from its
// start and waited for.
class TerminalChild {
 public:
  TerminalChild(const std::filesystem::path& directory, const std::vector<std::string>& argv) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      talveron::testing::execProgram(argv);
    }
  }
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;
  ~TerminalChild() {
    if (pid_ > 0 && waited_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  pid_t pid() const { return pid_; }
  bool waitForText(const std::string& text) {
    return talveron::testing::readTerminalUntil(
        master_, seen_,
        [&](const std::string& seen) { return seen.find(text) != std::string::npos; },
        std::chrono::seconds(20));
  }
  void typeLine(std::string_view text) {
    const std::string typed = std::string(text) + "\n";
    ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }
  // Reads the terminal to its end and waits for the program's exit status (-1 on time-out).
  int finish() {
    talveron::testing::readTerminalUntil(
        master_, seen_, [](const std::string&) { return false; }, std::chrono::seconds(10));
    for (int i = 0; i < 1000 && waited_ < 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return waited_;
  }
  const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
  int waited_ = -1;
};

TEST_F(LockedMemoryE2e, ACommandKeepsWhatItPrintsLockedAndLeavesNothingElseBehind) {
  // Omega comes last: the card read last is the one whose bytes the reader's buffers hold when
  // they are freed.
  seal(fortyNineCards(line("Zeta", kZeta)));
  TerminalChild find(
      dir(), {"/usr/bin/prlimit", "--memlock=8388608:8388608", "/usr/bin/setpriv", "--reuid=65534",
              "--regid=65534", "--clear-groups", TALVERON_BINARY, "find", "Zeta"});
  ASSERT_TRUE(find.waitForText("Passphrase: ")) << find.seen();
  ExitStop stop(find.pid());
  if (!stop.attached()) GTEST_SKIP() << "the program cannot be traced here";
  find.typeLine(kPassphrase);
  ASSERT_TRUE(stop.waitForExit()) << find.seen();
  {
    const ProcessMemory memory(find.pid());
    const uintptr_t sp = memory.stackPointer();
    ASSERT_NE(sp, 0U);
    // The line printed stays in standard output's buffer, which the C library never frees.
    const std::vector<Occurrence> printed = memory.find(kZeta);
    EXPECT_FALSE(printed.empty());
    expectAllLocked(printed, "at the end, Zeta");
    // Every card was read, and all but Zeta freed again.
    expectNothingHolds(memory, kOmega, sp);
    expectNothingHolds(memory, kOmegaCity, sp);
    expectNothingHolds(memory, "4927530318120007", sp);
    expectNothingHolds(memory, kPassphrase, sp);
  }
  stop.release();
  EXPECT_EQ(find.finish(), 0) << find.seen();
  EXPECT_NE(find.seen().find("Zeta  " + kZeta), std::string::npos) << find.seen();
  EXPECT_EQ(find.seen().find("locked memory"), std::string::npos) << find.seen();
}

// No memory may be locked at all: the screens and a command say so, once, and work as ever.
class TooLowALimitE2e : public E2eTest {
 protected:
  void SetUp() override {
    writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), line("Alpha", "4000 1111")));
    if (::geteuid() == 0) {
      // Root may lock memory whatever its limit says.
      ASSERT_EQ(::chown(dir().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown((dir() / "MDX.AGE").c_str(), kNobody, kNobody), 0);
    }
  }
  static std::vector<std::string> noLockedMemory() {
    std::vector<std::string> argv{"/usr/bin/prlimit", "--memlock=0:0"};
    if (::geteuid() == 0) {
      argv.insert(argv.end(),
                  {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    return argv;
  }
};

TEST_F(TooLowALimitE2e, TheScreensSaySoOnceOnTheBottomRow) {
  std::string runUnder;
  for (const std::string& word : noLockedMemory()) runUnder += word + " ";
  TmuxSession session(dir(), {}, {.runUnder = runUnder});
  reachSealedMenu(session);
  ASSERT_TRUE(session.waitForText(std::string(kScreensNotice), 25)) << session.picture();
  startListing(session);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
  EXPECT_TRUE(session.waitForText("4000 1111")) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(session.rows()[24].find("locked memory"), std::string::npos) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(TooLowALimitE2e, ACommandSaysSoOnceOnStandardError) {
  // An import looks at the card file twice (before the lock and under it).
  writeFile("new.csv",
            "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n"
            "Delta,4111,1/30,Box 4,\"Town, ST\",555-0104,100,5\n");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir() / "new.csv").c_str(), kNobody, kNobody), 0);
  }
  std::vector<std::string> argv = noLockedMemory();
  argv.insert(argv.end(), {TALVERON_BINARY, "import", "--format", "csv", "new.csv"});
  const TerminalRun run = runOnTerminal(dir(), argv, {{"Passphrase: ", std::string(kPassphrase)}});
  EXPECT_EQ(run.status, 0) << run.terminal << run.err;
  EXPECT_EQ(run.err, kCommandNotice);
  EXPECT_EQ(run.out, "1 card added\n");
  const std::string plain(openBytes(readFile("MDX.AGE"), kPassphrase).view());
  EXPECT_NE(plain.find("Delta"), std::string::npos);
}

}  // namespace
}  // namespace talveron::e2e
