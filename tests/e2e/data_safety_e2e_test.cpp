// The data file kept safe on the real program: two programs on one file, a program killed in the
// middle of a rewrite, symbolic links, names that are not regular files, incomplete last lines,
// and the owner and mode of a rewritten file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// A card as it is typed on the entry screen and as its card line is written.
struct Card {
  std::string name, account, creditLine, annualFee, expires, address, cityStateZip, phone;

  std::string line(const std::string& end = "\r\n") const {
    const auto quoted = [](const std::string& text) { return "\"" + text + "\","; };
    return quoted(name) + quoted(account) + quoted(expires) + quoted(address) +
           quoted(cityStateZip) + quoted(phone) + creditLine + "," + annualFee + end;
  }
  std::vector<std::string> typed() const {
    return {name, account, creditLine, annualFee, expires, address, cityStateZip, phone};
  }
};

const Card kAlpha{"Alpha", "111", "100", "1", "1/91", "Box 1", "One ST", "555-0001"};
const Card kBeta{"Beta", "222", "200", "2", "2/92", "Box 2", "Two ST", "555-0002"};
const Card kGamma{"Gamma", "333", "300", "3", "3/93", "Box 3", "Three ST", "555-0003"};
const Card kFirstBank{"First Bank",           "1234",        "1500", "20", "11/91", "P.O. Box 15",
                      "Springfield ST 00000", "800-555-0100"};

const std::string kFirstBankRow =
    "First Bank                 1234                     11/91              $ 1500.00";
const std::string kShortCardRow =
    "B                          2                                           $    0.00";
const std::string kGammaRow =
    "Gamma                      333                      3/93               $  300.00";

const std::string kInUse = "IS IN USE BY ANOTHER PROGRAM";
const std::string kInUseMessage =
    "MDX.DAT IS IN USE BY ANOTHER PROGRAM. PRESS ENTER TO TRY AGAIN, ESCAPE TO GO BACK.";
const std::string kBadName = "BAD FILE NAME. NEW FILE NAME?";
const std::string kWriteProtected = "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.";

// The encoded form of each byte: up by the shift, modulo 255.
std::string encodedBy(const std::string& bytes, char shift) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const int sum = static_cast<unsigned char>(c) + static_cast<unsigned char>(shift);
    out += static_cast<char>(sum <= 255 ? sum : sum - 255);
  }
  return out;
}

// The rows joined without breaks, so a message wrapped at the screen edge reads as one text.
std::string screenText(TmuxSession& session) {
  std::string out;
  for (const std::string& row : session.rows()) out += row;
  return out;
}

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool waitUntil(const std::function<bool()>& condition, milliseconds timeout = seconds(10)) {
  const auto deadline = steady_clock::now() + timeout;
  do {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  } while (steady_clock::now() < deadline);
  return false;
}

// The names in a directory, without the session's own files (those start with a dot), sorted.
std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string readPath(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Menu choice 3: the cards typed and END, up to and including ENTER at the disk prompt.
void addCards(TmuxSession& session, const std::vector<Card>& cards) {
  session.type("3");
  for (size_t i = 0; i < cards.size(); ++i) {
    ASSERT_TRUE(session.waitForText("Entry # : " + std::to_string(i + 1), 5)) << session.picture();
    for (const std::string& field : cards[i].typed()) enter(session, field);
    ASSERT_TRUE(session.waitForText("Are Entries Correct (Y/N):", 21)) << session.picture();
    session.type("Y");
  }
  ASSERT_TRUE(session.waitForText("Entry # : " + std::to_string(cards.size() + 1), 5))
      << session.picture();
  enter(session, "END");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
}

// Menu choice 6 up to the question about the first card of the name.
void startDeletion(TmuxSession& session, const std::string& name) {
  session.type("6");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, name);
  ASSERT_TRUE(session.waitForText("Delete this record Y/N:", 21)) << session.picture();
}

// From the question of a deletion whose name matches one card to the main menu.
void finishDeletion(TmuxSession& session, const std::string& answer,
                    milliseconds timeout = seconds(10)) {
  enter(session, answer);
  ASSERT_TRUE(session.waitForText("Press ENTER to continue", 21, timeout)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

// Menu choice 7 and one direction ("1" encode, "2" decode) up to ENTER at the disk prompt.
void startCoding(TmuxSession& session, const std::string& direction, const std::string& password) {
  session.type("7");
  ASSERT_TRUE(session.waitForText("Enter selection:", 19)) << session.picture();
  enter(session, direction);
  ASSERT_TRUE(session.waitForText("Enter password:", 12)) << session.picture();
  session.type(password);
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
}

// From the closing message of an encode or decode, answered with a key, to the main menu.
void leaveCoding(TmuxSession& session, const std::string& key) {
  session.type(key);
  ASSERT_TRUE(session.waitForText("1 - Encode File", 11)) << session.picture();
  enter(session, "3");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

void quit(TmuxSession& session) {
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
}

void awaitLockMessage(TmuxSession& session) {
  ASSERT_TRUE(session.waitForText(kInUse)) << session.picture();
  EXPECT_NE(screenText(session).find(kInUseMessage), std::string::npos) << session.picture();
}

class DataSafetyE2e : public E2eTest {
 protected:
  // Two programs in the same directory, both at the main menu.
  void openBoth() {
    first_.emplace(dir(), std::map<std::string, std::string>{}, SessionOptions{.name = "p1"});
    second_.emplace(dir(), std::map<std::string, std::string>{}, SessionOptions{.name = "p2"});
    reachMenu(*first_);
    reachMenu(*second_);
  }
  TmuxSession& first() { return *first_; }
  // The cards encoded as the only file, and the first program decoding them, at its closing
  // question (still holding the lock).
  void decodeInTheFirst(const std::string& cards) {
    writeFile("MDX.ENC", encodedBy(cards, 's'));
    openBoth();
    startCoding(first(), "2", "secret");
    ASSERT_TRUE(first().waitForText("File has been DECODED. Delete Encoded file Y/N:", 12))
        << first().picture();
  }
  TmuxSession& second() { return *second_; }

  // The first program deleting at its question, the second adding Gamma and finding the lock.
  void addWhileDeleting(const std::string& old) {
    writeFile("MDX.DAT", old);
    openBoth();
    startDeletion(first(), "Alpha");
    addCards(second(), {kGamma});
    awaitLockMessage(second());
    EXPECT_EQ(readFile("MDX.DAT"), old);
  }

 private:
  std::optional<TmuxSession> first_;
  std::optional<TmuxSession> second_;
};

TEST_F(DataSafetyE2e, AppendWaitsForAnEncodeThatDeletesTheDataFile) {
  const std::string old = kAlpha.line() + kBeta.line();
  writeFile("MDX.DAT", old);
  openBoth();
  startCoding(first(), "1", "secret");
  ASSERT_TRUE(first().waitForText("File has been ENCODED. Delete original file Y/N:", 12))
      << first().picture();

  addCards(second(), {kGamma});
  awaitLockMessage(second());
  EXPECT_EQ(readFile("MDX.DAT"), old);

  leaveCoding(first(), "Y");
  EXPECT_FALSE(std::filesystem::exists(dir() / "MDX.DAT"));
  second().press("Enter");
  ASSERT_TRUE(second().waitForText("*** MENU ***", 3)) << second().picture();

  EXPECT_EQ(readFile("MDX.DAT"), kGamma.line());
  EXPECT_EQ(readFile("MDX.ENC"), encodedBy(old, 's'));
  quit(first());
  quit(second());
}

TEST_F(DataSafetyE2e, AppendWaitsForADeletionAndLandsAfterItsRewrite) {
  // Beta ends in a lone line feed; the rewrite writes every card as a card line.
  addWhileDeleting(kAlpha.line() + kBeta.line("\n") + kFirstBank.line());

  // Still locked: ENTER brings the message again and writes nothing.
  second().press("Enter");
  ASSERT_TRUE(waitUntil([&] {
    const std::string text = screenText(second());
    return occurrences(text, kInUse) >= 2 || text.find("*** MENU ***") != std::string::npos;
  })) << second().picture();
  EXPECT_EQ(occurrences(screenText(second()), kInUse), 2) << second().picture();

  finishDeletion(first(), "Y");
  second().press("Enter");
  ASSERT_TRUE(second().waitForText("*** MENU ***", 3)) << second().picture();

  EXPECT_EQ(readFile("MDX.DAT"), kBeta.line() + kFirstBank.line() + kGamma.line());
  quit(first());
  quit(second());
}

TEST_F(DataSafetyE2e, EscapeAtTheLockMessageGoesBackAndWritesNothing) {
  const std::string old = kAlpha.line() + kBeta.line();
  addWhileDeleting(old);
  second().press("Escape");
  // The typed card would be lost: the program asks first.
  ASSERT_TRUE(second().waitForText("Go back anyway (Y/N)?", 25)) << second().picture();
  second().type("Y");
  ASSERT_TRUE(second().waitForText("*** MENU ***", 3)) << second().picture();
  EXPECT_EQ(readFile("MDX.DAT"), old);

  finishDeletion(first(), "N");
  EXPECT_EQ(readFile("MDX.DAT"), old);
  quit(first());
  quit(second());
}

// Decoding into a missing MDX.DAT holds the lock as well: an add meanwhile waits for it, and
// lands after the decoded cards instead of being replaced by them.
TEST_F(DataSafetyE2e, AnAddWaitsForADecodeIntoAMissingDataFile) {
  const std::string cards = kAlpha.line() + kBeta.line();
  decodeInTheFirst(cards);
  addCards(second(), {kGamma});
  awaitLockMessage(second());
  EXPECT_EQ(readFile("MDX.DAT"), cards);

  leaveCoding(first(), "N");
  second().press("Enter");
  ASSERT_TRUE(second().waitForText("*** MENU ***", 3)) << second().picture();
  EXPECT_EQ(readFile("MDX.DAT"), cards + kGamma.line());
  quit(first());
  quit(second());
}

// Two decodes at once: the second waits, and then finds the encoded file that the first deleted
// gone instead of writing over what the first decoded.
TEST_F(DataSafetyE2e, TwoDecodesAtOnceTakeTurns) {
  const std::string cards = kAlpha.line() + kBeta.line();
  decodeInTheFirst(cards);
  startCoding(second(), "2", "secret");
  awaitLockMessage(second());

  leaveCoding(first(), "Y");
  second().press("Enter");
  ASSERT_TRUE(second().waitForText("FILE NOT FOUND. NEW FILE NAME?")) << second().picture();
  second().press("Escape");
  ASSERT_TRUE(second().waitForText("*** MENU ***", 3)) << second().picture();
  EXPECT_EQ(readFile("MDX.DAT"), cards);
  EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"MDX.DAT"});
  quit(first());
  quit(second());
}

// A change holds the lock from its search: a deletion meanwhile waits, so the change is never
// written from a stale read and a deleted card never comes back.
TEST_F(DataSafetyE2e, ADeletionWaitsForAChangeThatIsBeingTyped) {
  writeFile("MDX.DAT", kAlpha.line() + kBeta.line());
  openBoth();
  first().type("4");
  ASSERT_TRUE(first().waitForText("Credit card name:", 12)) << first().picture();
  enter(first(), "Alpha");
  ASSERT_TRUE(first().waitForText("Is this the record Y/N:", 21)) << first().picture();

  second().type("6");
  ASSERT_TRUE(second().waitForText("Credit card name:", 12)) << second().picture();
  enter(second(), "Beta");
  awaitLockMessage(second());

  first().type("Y");
  enter(first(), "Alpha2");
  for (int field = 0; field < 7; ++field) enter(first(), "");
  ASSERT_TRUE(first().waitForText("Are Entries Correct (Y/N):", 18)) << first().picture();
  enter(first(), "Y");
  ASSERT_TRUE(first().waitForText("Insert data disk - press enter", 16)) << first().picture();
  first().press("Enter");
  ASSERT_TRUE(first().waitForText("Delete Old Record Y/N:")) << first().picture();
  first().type("Y");
  finishDeletion(first(), "Y");

  second().press("Enter");
  ASSERT_TRUE(second().waitForText("Delete this record Y/N:", 21)) << second().picture();
  finishDeletion(second(), "Y");
  Card changed = kAlpha;
  changed.name = "Alpha2";
  EXPECT_EQ(readFile("MDX.DAT"), changed.line());
  quit(first());
  quit(second());
}

// Card lines of at least `bytes` bytes, every card named apart from the first one.
std::string manyCards(size_t bytes) {
  std::string out;
  out.reserve(bytes + 128);
  for (int i = 1; out.size() < bytes; ++i) {
    Card card = kFirstBank;
    card.name = "Card " + std::to_string(i);
    out += card.line();
  }
  return out;
}

// After a killed run: the directory holds the data files and at most one temporary file.
void expectAtMostOneTemporary(const std::filesystem::path& dir, const std::string& temporary) {
  std::vector<std::string> others;
  for (const std::string& name : namesIn(dir)) {
    if (name != "MDX.DAT" && name != "MDX.ENC") others.push_back(name);
  }
  ASSERT_LE(others.size(), 1u);
  // A rewrite's temporary file is named after its file, its process and its attempt.
  if (!others.empty()) {
    EXPECT_EQ(others[0].rfind(temporary + "-", 0), 0u) << others[0];
  }
}

class KilledRewriteE2e : public E2eTest {
 protected:
  // A kill at a random moment up to the time a whole run took; the delay chosen, for the trace.
  std::string killAfterRandomDelay(TmuxSession& session, milliseconds whole) {
    std::uniform_int_distribution<int> delay(0, static_cast<int>(whole.count()));
    const int ms = delay(random_);
    std::this_thread::sleep_for(milliseconds(ms));
    session.signal(SIGKILL);
    EXPECT_EQ(session.waitForExit(), 128 + SIGKILL);
    return "killed " + std::to_string(ms) + " ms into a run of " + std::to_string(whole.count());
  }
  static constexpr int kKilledRuns = 5;
  static constexpr milliseconds kLongRun = seconds(300);

 private:
  std::mt19937 random_{std::random_device{}()};
};

TEST_F(KilledRewriteE2e, DeletionPassLeavesTheOldFileOrTheNewOne) {
  const std::string first = Card{"Target", "9", "1", "1", "1/91", "A", "B", "C"}.line();
  const std::string rest = manyCards(200000 * kFirstBank.line().size());
  const std::string old = first + rest;
  const auto deleteFirst = [&](TmuxSession& session) {
    reachMenu(session);
    startDeletion(session, "Target");
    enter(session, "Y");
  };
  const auto completeRun = [&] {
    writeFile("MDX.DAT", old);
    TmuxSession session(dir());
    deleteFirst(session);
    const auto start = steady_clock::now();
    EXPECT_TRUE(session.waitForText("Record Deleted", 16, kLongRun)) << session.picture();
    EXPECT_TRUE(session.waitForText("Press ENTER to continue", 21)) << session.picture();
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    session.press("Enter");
    EXPECT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
    quit(session);
    EXPECT_TRUE(readFile("MDX.DAT") == rest) << readFile("MDX.DAT").size() << " bytes";
    EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"MDX.DAT"});
    return took;
  };

  const milliseconds whole = completeRun();
  for (int run = 0; run < kKilledRuns; ++run) {
    SCOPED_TRACE("killed run " + std::to_string(run + 1));
    writeFile("MDX.DAT", old);
    std::string kill;
    {
      TmuxSession session(dir());
      deleteFirst(session);
      kill = killAfterRandomDelay(session, whole);
    }
    SCOPED_TRACE(kill);
    const std::string now = readFile("MDX.DAT");
    EXPECT_TRUE(now == old || now == rest) << now.size() << " bytes";
    expectAtMostOneTemporary(dir(), "MDX.DAT.new");
  }
  completeRun();
}

TEST_F(KilledRewriteE2e, EncodeLeavesNoEncodedFileOrACompleteOne) {
  const std::string old = manyCards(16 << 20);
  writeFile("MDX.DAT", old);
  const auto completeRun = [&](const std::string& password) {
    TmuxSession session(dir());
    reachMenu(session);
    startCoding(session, "1", password);
    const auto start = steady_clock::now();
    EXPECT_TRUE(session.waitForText("File has been ENCODED", 12, kLongRun)) << session.picture();
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    leaveCoding(session, "n");
    quit(session);
    EXPECT_TRUE(readFile("MDX.ENC") == encodedBy(old, password[0]));
    EXPECT_TRUE(readFile("MDX.DAT") == old);
    EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"MDX.DAT", "MDX.ENC"}));
    return took;
  };

  const milliseconds whole = completeRun("a");
  for (int run = 0; run < kKilledRuns; ++run) {
    SCOPED_TRACE("killed run " + std::to_string(run + 1));
    const std::string before = readFile("MDX.ENC");
    const std::string password(1, static_cast<char>('b' + run));  // a new shift each run
    std::string kill;
    {
      TmuxSession session(dir());
      reachMenu(session);
      startCoding(session, "1", password);
      kill = killAfterRandomDelay(session, whole);
    }
    SCOPED_TRACE(kill);
    EXPECT_TRUE(readFile("MDX.DAT") == old);
    const std::string now = readFile("MDX.ENC");
    EXPECT_TRUE(now == before || now == encodedBy(old, password[0])) << now.size() << " bytes";
    expectAtMostOneTemporary(dir(), "MDX.ENC.new");
  }
  completeRun("z");
}

class SymbolicLinkE2e : public E2eTest {
 protected:
  // MDX.DAT in the data directory is a link to a file in another directory.
  SymbolicLinkE2e() : target_(dir() / "elsewhere" / "cards.dat") {
    std::filesystem::create_directory(target_.parent_path());
  }
  void link(const std::string& content) {
    std::ofstream(target_, std::ios::binary) << content;
    std::filesystem::create_symlink(target_, dir() / "MDX.DAT");
  }
  void expectLinkHolds(const std::string& content) {
    ASSERT_TRUE(std::filesystem::is_symlink(dir() / "MDX.DAT"));
    EXPECT_EQ(std::filesystem::read_symlink(dir() / "MDX.DAT"), target_);
    EXPECT_EQ(readPath(target_), content);
    EXPECT_EQ(namesIn(target_.parent_path()), std::vector<std::string>{"cards.dat"});
  }

 private:
  std::filesystem::path target_;
};

TEST_F(SymbolicLinkE2e, DeletionRewritesTheTargetAndKeepsTheLink) {
  link(kAlpha.line() + kBeta.line());
  TmuxSession session(dir());
  reachMenu(session);
  startDeletion(session, "Alpha");
  finishDeletion(session, "Y");
  quit(session);
  expectLinkHolds(kBeta.line());
  EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"MDX.DAT", "elsewhere"}));
}

TEST_F(SymbolicLinkE2e, DecodeWritesThroughTheLink) {
  const std::string cards = kAlpha.line() + kBeta.line();
  link("stale");
  writeFile("MDX.ENC", encodedBy(cards, 'k'));
  TmuxSession session(dir());
  reachMenu(session);
  startCoding(session, "2", "key");
  ASSERT_TRUE(session.waitForText("File has been DECODED. Delete Encoded file Y/N:", 12))
      << session.picture();
  leaveCoding(session, "n");
  quit(session);
  expectLinkHolds(cards);
  EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"MDX.DAT", "MDX.ENC", "elsewhere"}));
}

class BadFileNameE2e : public E2eTest {
 protected:
  // A data directory whose MDX.DAT is a FIFO or a directory; a real data file elsewhere.
  std::filesystem::path dataDir(const std::string& name, bool fifo) {
    const std::filesystem::path data = dir() / name;
    std::filesystem::create_directory(data);
    if (fifo) {
      EXPECT_EQ(::mkfifo((data / "MDX.DAT").c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(data / "MDX.DAT");
    }
    std::filesystem::create_directory(dir() / "real");
    std::ofstream(dir() / "real" / "MDX.DAT", std::ios::binary) << kFirstBank.line();
    return data;
  }
  // At the message: a directory's name brings it again, a real file's name is used.
  void answerWithARealFile(TmuxSession& session) {
    ASSERT_TRUE(session.waitForText(kBadName)) << session.picture();
    enter(session, (dir() / "real").string());
    ASSERT_TRUE(waitUntil([&] { return occurrences(screenText(session), kBadName) >= 2; }))
        << session.picture();
    enter(session, (dir() / "real" / "MDX.DAT").string());
  }
  // Menu choice 1 (on the screen) or 2 with the bad MDX.DAT, through the message to the card.
  void readThroughABadName(bool fifo, const std::string& choice) {
    TmuxSession session(dataDir(std::string(fifo ? "fifo" : "dir") + choice, fifo));
    reachMenu(session);
    session.type(choice);
    if (choice == "1") {
      ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter", 12))
          << session.picture();
      session.type("S");
      ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
      session.press("Enter");
      answerWithARealFile(session);
      ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
      EXPECT_EQ(glyphsAt(session.rows(), 6, 1, 80), kFirstBankRow);
      session.press("Enter");
    } else {
      ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
      enter(session, "First Bank");
      answerWithARealFile(session);
      ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
      EXPECT_EQ(glyphsAt(session.rows(), 7, 1, 15), "Account #: 1234");
      session.type("Y");
    }
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
    quit(session);
  }
};

TEST_F(BadFileNameE2e, ListAndShowAskForAnotherNameAndUseIt) {
  for (const bool fifo : {true, false}) {
    for (const char* choice : {"1", "2"}) {
      SCOPED_TRACE(std::string(fifo ? "FIFO" : "directory") + ", menu choice " + choice);
      readThroughABadName(fifo, choice);
    }
  }
}

TEST_F(BadFileNameE2e, TerminationSignalAtTheMessageEndsTheProgram) {
  TmuxSession session(dataDir("fifo", true));
  reachMenu(session);
  session.type("2");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "First Bank");
  ASSERT_TRUE(session.waitForText(kBadName)) << session.picture();
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
}

class IncompleteFileE2e : public E2eTest {
 protected:
  // Menu choice 1 on the screen, up to the closing prompt.
  std::vector<std::string> listOnScreen(TmuxSession& session) {
    session.type("1");
    EXPECT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter", 12))
        << session.picture();
    session.type("S");
    EXPECT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
    session.press("Enter");
    EXPECT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
    return session.rows();
  }
  void backToMenu(TmuxSession& session) {
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  }
};

TEST_F(IncompleteFileE2e, ShortLastCardIsCompletedBeforeTheNewCard) {
  const std::string old = kFirstBank.line() + "\"B\",\"2\"\r\n";
  writeFile("MDX.DAT", old);
  TmuxSession session(dir());
  reachMenu(session);
  addCards(session, {kGamma});
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  const auto rows = listOnScreen(session);
  EXPECT_EQ(glyphsAt(rows, 6, 1, 80), kFirstBankRow);
  EXPECT_EQ(glyphsAt(rows, 7, 1, 80), kShortCardRow);
  EXPECT_EQ(glyphsAt(rows, 8, 1, 80), kGammaRow);
  backToMenu(session);

  session.type("2");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Gamma");
  ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
  const auto card = session.rows();
  EXPECT_EQ(glyphsAt(card, 7, 1, 14), "Account #: 333");
  EXPECT_EQ(glyphsAt(card, 9, 1, 22), "Credit Line: $  300.00");
  EXPECT_EQ(glyphsAt(card, 9, 30, 19), "Annual fee: $  3.00");
  EXPECT_EQ(glyphsAt(card, 9, 52, 21), "Expiration Date: 3/93");
  EXPECT_NE(card[11].find("Box 3"), std::string::npos);
  EXPECT_NE(card[12].find("Three ST"), std::string::npos);
  EXPECT_NE(card[14].find("555-0003"), std::string::npos);
  session.type("Y");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  quit(session);

  const std::string now = readFile("MDX.DAT");
  EXPECT_EQ(now.substr(0, old.size()), old);
  ASSERT_GE(now.size(), kGamma.line().size());
  EXPECT_EQ(now.substr(now.size() - kGamma.line().size()), kGamma.line());
}

TEST_F(IncompleteFileE2e, FarCtrlZIsKeptAfterTheNewCard) {
  std::string after;
  while (after.size() < 200) after += Card{"Ghost", "9", "9", "9", "9/99", "x", "y", "z"}.line();
  after.resize(200);
  const std::string tail = "\x1a" + after;
  writeFile("MDX.DAT", kFirstBank.line() + tail);
  TmuxSession session(dir());
  reachMenu(session);
  addCards(session, {kGamma});
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  const auto rows = listOnScreen(session);
  EXPECT_EQ(glyphsAt(rows, 6, 1, 80), kFirstBankRow);
  EXPECT_EQ(glyphsAt(rows, 7, 1, 80), kGammaRow);
  EXPECT_EQ(screenText(session).find("Ghost"), std::string::npos) << session.picture();
  backToMenu(session);
  quit(session);
  EXPECT_EQ(readFile("MDX.DAT"), kFirstBank.line() + kGamma.line() + tail);
}

constexpr uid_t kNobody = 65534;

class OwnerAndModeE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  }
  mode_t modeOf(const std::string& name) const {
    struct stat status {};
    EXPECT_EQ(::stat((dir() / name).c_str(), &status), 0);
    return status.st_mode & 07777;
  }
};

TEST_F(OwnerAndModeE2e, DeletionKeepsOwnerGroupAndMode) {
  writeFile("MDX.DAT", kAlpha.line() + kBeta.line());
  const std::string path = (dir() / "MDX.DAT").string();
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  TmuxSession session(dir());
  reachMenu(session);
  startDeletion(session, "Alpha");
  finishDeletion(session, "Y");
  quit(session);

  EXPECT_EQ(readFile("MDX.DAT"), kBeta.line());
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(OwnerAndModeE2e, ReadOnlyFileIsWriteProtectedAfterThePass) {
  const std::string old = kAlpha.line() + kBeta.line() + kGamma.line();
  writeFile("MDX.DAT", old);
  const std::string path = (dir() / "MDX.DAT").string();
  ASSERT_EQ(::chown(dir().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TmuxSession session(dir(), {},
                      {.runUnder = "setpriv --reuid=65534 --regid=65534 --clear-groups"});
  reachMenu(session);
  startDeletion(session, "Beta");
  enter(session, "Y");
  ASSERT_TRUE(session.waitForText(kWriteProtected)) << session.picture();
  const auto rows = session.rows();
  EXPECT_EQ(glyphsAt(rows, 17, 34, 12), "End of File.");
  EXPECT_NE(rows[17].find(kWriteProtected), std::string::npos) << session.picture();
  EXPECT_EQ(readFile("MDX.DAT"), old);

  // The user gives up at the message: the old file stays, and no new file is left beside it.
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  EXPECT_EQ(readFile("MDX.DAT"), old);
  EXPECT_EQ(modeOf("MDX.DAT"), 0444u);
  EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"MDX.DAT"});
}

// The program killed at a chosen system call of a rewrite or an append (strace stops it there
// with SIGKILL, the same place every run): the file is the old one or the new one, and at most
// one temporary file is left, which the next rewrite clears away.
class KilledAtACallE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (std::system("strace -o /dev/null -e inject=getpid:retval=1 true >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "strace cannot stop the program at a call here";
    }
  }
  // strace delivers SIGKILL as the program enters the `nth` call named `call`.
  static SessionOptions killedAt(const std::string& call, int nth) {
    return {.runUnder = "strace -f -o /dev/null -e trace=" + call + " -e inject=" + call +
                        ":signal=KILL:when=" + std::to_string(nth)};
  }
};

TEST_F(KilledAtACallE2e, ADeletionKilledAtEachStepOfItsRewrite) {
  const std::string old = kAlpha.line() + kBeta.line();
  const std::string rest = kBeta.line();
  for (const auto& [call, nth] : std::vector<std::pair<std::string, int>>{
           {"pwrite64", 1}, {"fsync", 1}, {"fchmod", 1}, {"renameat", 1}, {"fsync", 2}}) {
    SCOPED_TRACE(call + " " + std::to_string(nth));
    writeFile("MDX.DAT", old);
    {
      TmuxSession session(dir(), {}, killedAt(call, nth));
      reachMenu(session);
      startDeletion(session, "Alpha");
      enter(session, "Y");
      EXPECT_EQ(session.waitForExit(), 128 + SIGKILL) << session.picture();
    }
    const std::string now = readFile("MDX.DAT");
    EXPECT_TRUE(now == old || now == rest) << now;
    // Killed before the rename the old file stays; after it the new one is in place.
    EXPECT_EQ(now, call == "renameat" || call == "pwrite64" || call == "fchmod" ||
                           (call == "fsync" && nth == 1)
                       ? old
                       : rest);
    expectAtMostOneTemporary(dir(), "MDX.DAT.new");
  }
  // The next rewrite clears away what the killed runs left.
  writeFile("MDX.DAT", old);
  TmuxSession session(dir());
  reachMenu(session);
  startDeletion(session, "Alpha");
  finishDeletion(session, "Y");
  EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"MDX.DAT"});
  EXPECT_EQ(readFile("MDX.DAT"), kBeta.line());
  quit(session);
}

// Until an add is all on the disk a Ctrl+Z stands in place of its first byte, which is written
// last: killed before then, the file reads as the old cards (the new bytes hidden behind the
// Ctrl+Z, which the next add writes over as a mark at the end); after it, with the new card.
TEST_F(KilledAtACallE2e, AnAddKilledAtItsWritesOrItsFlushes) {
  const std::string old = kAlpha.line();
  const std::string gamma = kGamma.line();
  const std::string hidden = old + "\x1a" + gamma.substr(1);
  const struct {
    std::string call;
    int nth;
    std::string file;
  } cases[] = {
      {"pwrite64", 1, old},           // the Ctrl+Z
      {"pwrite64", 2, old + "\x1a"},  // the new bytes but the first
      {"fsync", 1, hidden},           // their flush
      {"pwrite64", 3, hidden},        // the first byte, over the Ctrl+Z
      {"fsync", 2, old + gamma},      // its flush: the card is there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call + " " + std::to_string(c.nth));
    writeFile("MDX.DAT", old);
    {
      TmuxSession session(dir(), {}, killedAt(c.call, c.nth));
      reachMenu(session);
      addCards(session, {kGamma});
      EXPECT_EQ(session.waitForExit(), 128 + SIGKILL) << session.picture();
    }
    EXPECT_EQ(readFile("MDX.DAT"), c.file);
    EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"MDX.DAT"});
  }
  // The next add writes over what a killed one left hidden.
  writeFile("MDX.DAT", hidden);
  TmuxSession session(dir());
  reachMenu(session);
  addCards(session, {kGamma});
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(readFile("MDX.DAT"), old + gamma);
  quit(session);
}

// A file-size limit (prlimit --fsize) below what a choice writes: the write past it fails with
// EFBIG (not SIGXFSZ, which would end the program with a torn file and a raw terminal), and that
// failure ends the program with its report once the terminal is restored. The file is as it was,
// with no temporary file beside it.
class FileSizeLimitE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (std::system("command -v prlimit >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "prlimit is not installed (util-linux)";
    }
  }
};

TEST_F(FileSizeLimitE2e, AnAddOrADeletionPastTheLimitEndsWithTheReport) {
  const std::string old = kAlpha.line() + kBeta.line();
  const std::vector<std::pair<std::string, std::function<void(TmuxSession&)>>> choices = {
      {"add", [](TmuxSession& session) { addCards(session, {kGamma}); }},
      {"delete",
       [](TmuxSession& session) {
         startDeletion(session, "Alpha");
         enter(session, "Y");
       }},
  };
  for (const auto& [name, choose] : choices) {
    SCOPED_TRACE(name);
    writeFile("MDX.DAT", old);
    // Room for less than one card line: the append starts past the limit, the deletion's new
    // file reaches it.
    TmuxSession session(dir(), {}, {.runUnder = "prlimit --fsize=20"});
    reachMenu(session);
    choose(session);
    EXPECT_EQ(session.waitForExit(), 1) << session.picture();
    EXPECT_TRUE(session.waitForText("File too large")) << session.picture();
    EXPECT_NE(session.picture().find("talveron: cannot write "), std::string::npos)
        << session.picture();
    EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
    EXPECT_EQ(readFile("MDX.DAT"), old);
    EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"MDX.DAT"});
  }
}

}  // namespace
}  // namespace talveron::e2e
