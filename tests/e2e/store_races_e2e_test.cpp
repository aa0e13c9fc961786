// Races of the real binary on one data directory, each round with random pauses between the
// steps: `talveron seal` or `unseal` beside a full-screen program that adds a card, and an import
// beside a seal. Whatever the order, every round ends with one card file (MDX.DAT or MDX.AGE,
// never both, no temporaries) that holds every card a program said it added. A program that met
// the other's lock says it is in use: an outcome like any other, as long as the files are right.
// TALVERON_RACE_SEED repeats a test's pauses; TALVERON_RACE_ROUNDS sets its number of rounds.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "cardfile/card_line.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/terminal_run.h"

namespace talveron::e2e {
namespace {

using testing::ageDecrypt;
using testing::kAge;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kPassphrase = "plum cherry";
constexpr char kMenu[] = "*** MENU ***";
constexpr char kBox[] = "Enter passphrase:";
constexpr char kMeanwhileNote[] =
    "The cards were sealed meanwhile (MDX.AGE). ESCAPE: back to the menu.";
constexpr char kScreenInUse[] = "IS IN USE BY ANOTHER PROGRAM";
constexpr char kCommandInUse[] = "is in use by another program";

CardRecord card(const std::string& name, const std::string& account) {
  return {name, account, "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20};
}

const std::string kOld = cardLine(card("Alpha", "1111")) + cardLine(card("Beta", "2222"));
const std::string kImport =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n"
    "New Bank,7000 6666,1/30,Box 9,City 9,555-0009,100,5\n";
const std::string kImported =
    cardLine({"New Bank", "7000 6666", "1/30", "Box 9", "City 9", "555-0009", 100, 5});

bool shows(const std::vector<std::string>& rows, const std::string& text, int row = 0) {
  if (row > 0) return rows[static_cast<size_t>(row - 1)].find(text) != std::string::npos;
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The test's seed: TALVERON_RACE_SEED, or else a random one.
unsigned raceSeed() {
  const char* given = std::getenv("TALVERON_RACE_SEED");
  return given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                          : std::random_device{}();
}

int rounds() {
  const char* given = std::getenv("TALVERON_RACE_ROUNDS");
  return given != nullptr ? std::atoi(given) : 6;
}

// The random pauses and choices of one test, from a seed that its failures name.
class Timing {
 public:
  explicit Timing(unsigned seed) : random_(seed) {}
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  void pause() { std::this_thread::sleep_for(milliseconds(between(0, 300))); }

 private:
  std::mt19937 random_;
};

// One program of a round, moved on by the test a step at a time: a step is taken once what it
// answers is on the program's screen. `othersDone`: every other program of the round has ended.
class Actor {
 public:
  virtual ~Actor() = default;
  virtual bool done() const = 0;
  virtual bool ready(bool othersDone) = 0;
  virtual void take() = 0;
  virtual std::string picture() = 0;
};

// Moves the actors on in a random order, a random pause before each step, until all are done;
// false when they are not done within the deadline (a hang).
bool runRace(const std::vector<Actor*>& actors, Timing& timing) {
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  while (Clock::now() < deadline) {
    const size_t running = static_cast<size_t>(
        std::count_if(actors.begin(), actors.end(), [](const Actor* a) { return !a->done(); }));
    if (running == 0) return true;
    std::vector<Actor*> ready;
    for (Actor* actor : actors) {
      if (!actor->done() && actor->ready(running == 1)) ready.push_back(actor);
    }
    if (ready.empty()) {
      std::this_thread::sleep_for(milliseconds(20));
      continue;
    }
    Actor* chosen =
        ready[static_cast<size_t>(timing.between(0, static_cast<int>(ready.size()) - 1))];
    timing.pause();
    chosen->take();
  }
  return false;
}

// A command of the binary on a terminal of its own (a tmux pane, which shows its prompts and its
// lines), started once `starts` holds; it answers each of its passphrase prompts in turn.
class Command : public Actor {
 public:
  Command(std::filesystem::path directory, std::string arguments, std::vector<std::string> prompts,
          std::function<bool()> starts)
      : directory_(std::move(directory)),
        arguments_(std::move(arguments)),
        prompts_(std::move(prompts)),
        starts_(std::move(starts)) {}

  bool done() const override { return status_ >= 0; }
  bool ready(bool /*othersDone*/) override {
    if (!session_) return starts_();
    if (session_->waitForExit(milliseconds(0)) >= 0) return true;
    return answered_ < prompts_.size() &&
           session_->waitForText(prompts_[answered_], 0, milliseconds(0));
  }
  void take() override {
    if (!session_) {
      const std::string name = arguments_.substr(0, arguments_.find(' '));
      session_ =
          std::make_unique<TmuxSession>(directory_, std::map<std::string, std::string>{},
                                        SessionOptions{.name = name, .redirections = arguments_});
      return;
    }
    const int status = session_->waitForExit(milliseconds(0));
    if (status >= 0) {
      screen_ = session_->picture();
      status_ = status;
      return;
    }
    enter(*session_, std::string(kPassphrase));
    ++answered_;
  }
  std::string picture() override {
    return "talveron " + arguments_ + ":\n" + (session_ ? session_->picture() : "(not started)\n");
  }

  int status() const { return status_; }
  // Whether it ended as it may: done (0), or the other program held the lock (1, and says so).
  bool endedSoundly() const {
    return status_ == 0 || (status_ == 1 && screen_.find(kCommandInUse) != std::string::npos);
  }
  const std::string& screen() const { return screen_; }

 private:
  std::filesystem::path directory_;
  std::string arguments_;
  std::vector<std::string> prompts_;
  std::function<bool()> starts_;
  std::unique_ptr<TmuxSession> session_;
  size_t answered_ = 0;
  int status_ = -1;
  std::string screen_;
};

// The full-screen program at its menu adding one card (menu choice 3), each key typed once its
// field's cursor or its question is on the screen. After the data disk prompt it answers what
// comes: the menu, the passphrase box, or the other program's lock (ENTER once that has ended).
class Adding : public Actor {
 public:
  // `waits`: the choice starts only once the other programs have ended.
  Adding(TmuxSession& session, const CardRecord& card, bool waits)
      : session_(session), waits_(waits) {
    const auto atCursor = [this](int row, int column) {
      return [this, row, column] { return session_.waitForCursor(row, column, milliseconds(0)); };
    };
    const auto onRow = [this](const char* text, int row) {
      return [this, text, row] { return session_.waitForText(text, row, milliseconds(0)); };
    };
    const auto typing = [this](const std::string& text) {
      return [this, text] { enter(session_, text); };
    };
    steps_.push_back({onRow(kMenu, 3), [this] { session_.type("3"); }});
    struct Field {
      int row, column;  // where its cursor stands
      std::string text;
    };
    const Field fields[] = {{7, 20, card.name},
                            {9, 18, card.account},
                            {11, 15, "1500"},
                            {11, 41, "20"},
                            {11, 70, card.expires},
                            {14, 33, card.address},
                            {16, 28, card.cityStateZip},
                            {18, 20, card.phone}};
    for (const Field& field : fields) {
      steps_.push_back({atCursor(field.row, field.column), typing(field.text)});
    }
    steps_.push_back({onRow("Are Entries Correct (Y/N):", 21), [this] { session_.type("Y"); }});
    steps_.push_back({onRow("Entry # : 2", 0), typing("END")});
    steps_.push_back({onRow("Insert data disk - press enter", 16), [this] {
                        othersDoneAtAppend_ = othersDone_;
                        session_.press("Enter");
                      }});
  }

  bool done() const override { return done_; }
  bool ready(bool othersDone) override {
    othersDone_ = othersDone;
    if (next_ < steps_.size()) return (next_ > 0 || !waits_ || othersDone) && steps_[next_].ready();
    const std::vector<std::string> rows = session_.rows();
    if (shows(rows, kMenu, 3)) return true;
    if (answeredBox_) return false;
    return shows(rows, kBox) || (!retried_ && othersDone && shows(rows, kScreenInUse));
  }
  void take() override {
    if (next_ < steps_.size()) {
      steps_[next_++].take();
      return;
    }
    const std::vector<std::string> rows = session_.rows();
    if (shows(rows, kMenu, 3)) {
      done_ = true;
    } else if (!answeredBox_ && shows(rows, kBox)) {
      box_ = session_.picture();
      enter(session_, std::string(kPassphrase));
      answeredBox_ = true;
    } else if (!retried_ && othersDone_ && shows(rows, kScreenInUse)) {
      // The other program has ended, so trying again meets no lock.
      session_.press("Enter");
      retried_ = true;
    }
  }
  std::string picture() override { return "the program:\n" + session_.picture(); }

  // Steps taken so far; the append starts with the last of them.
  size_t taken() const { return next_; }
  // Whether the other programs had all ended when the append started.
  bool othersDoneAtAppend() const { return othersDoneAtAppend_; }
  // The screen with the passphrase box, when it was asked.
  const std::string& box() const { return box_; }
  bool metLock() const { return retried_; }

 private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> take;
  };

  TmuxSession& session_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool waits_ = false;
  bool othersDone_ = false;
  bool othersDoneAtAppend_ = false;
  bool answeredBox_ = false;
  bool retried_ = false;
  bool done_ = false;
  std::string box_;
};

// A conversion command racing the program's card: the command starts after a number of the
// program's steps taken at random between `firstStart` and `lastStart`.
struct ConversionRace {
  const char* command;  // "seal" or "unseal"
  bool startsSealed;
  size_t firstStart;
  size_t lastStart;
  bool addWaits;  // the program adds only once the command has ended
};

class StoreRacesE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kAge)) GTEST_SKIP() << "Debian's age is not installed";
  }

  // A fresh directory for the round.
  std::filesystem::path roundDirectory(int round) const {
    const std::filesystem::path here = dir() / ("round-" + std::to_string(round));
    std::filesystem::create_directory(here);
    return here;
  }

  // The round's directory holds one card file, of the form given, with exactly `cards`, and
  // beside it only `others` (and the test's own files, whose names start with a dot).
  void expectCards(const std::filesystem::path& here, bool sealed, const std::string& cards,
                   std::vector<std::string> others = {}) const {
    others.emplace_back(sealed ? "MDX.AGE" : "MDX.DAT");
    std::sort(others.begin(), others.end());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(here)) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, others);
    const std::string round = here.filename().string();
    if (sealed) {
      EXPECT_EQ(ageDecrypt(here / "MDX.AGE", kPassphrase), std::optional<std::string>(cards));
    } else {
      EXPECT_EQ(readFile(round + "/MDX.DAT"), cards);
    }
  }

  void conversionRounds(const ConversionRace& race) {
    const unsigned seed = raceSeed();
    SCOPED_TRACE("TALVERON_RACE_SEED=" + std::to_string(seed));
    Timing timing(seed);
    const std::string sealedOld = sealBytes(newSealKey(kPassphrase, 10), kOld);
    for (int round = 1; round <= rounds(); ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      conversionRound(race, roundDirectory(round), timing, sealedOld);
      if (HasFailure()) return;
    }
  }

  void conversionRound(const ConversionRace& race, const std::filesystem::path& here,
                       Timing& timing, const std::string& sealedOld) {
    writeFile(here.filename().string() + (race.startsSealed ? "/MDX.AGE" : "/MDX.DAT"),
              race.startsSealed ? sealedOld : kOld);
    TmuxSession screens(here, {}, {.name = "screens"});
    openAtMenu(screens, race.startsSealed);
    if (HasFatalFailure()) return;
    const CardRecord added = card("Added in " + here.filename().string(), "3333");
    Adding adding(screens, added, race.addWaits);
    const size_t startAfter = static_cast<size_t>(
        timing.between(static_cast<int>(race.firstStart), static_cast<int>(race.lastStart)));
    Command command(here, race.command,
                    race.startsSealed
                        ? std::vector<std::string>{"Passphrase: "}
                        : std::vector<std::string>{"Passphrase: ", "Passphrase again: "},
                    [&] { return adding.taken() >= startAfter; });
    SCOPED_TRACE("the command started after " + std::to_string(startAfter) + " steps");
    ASSERT_TRUE(runRace({&adding, &command}, timing)) << adding.picture() << command.picture();
    SCOPED_TRACE("the command's status " + std::to_string(command.status()) + "; the box " +
                 (adding.box().empty() ? "not " : "") + "asked; the lock " +
                 (adding.metLock() ? "" : "not ") + "met");
    screens.type("8");
    EXPECT_EQ(screens.waitForExit(), 0) << screens.picture();

    ASSERT_TRUE(command.endedSoundly()) << command.screen();
    const bool converted = command.status() == 0;
    if (race.addWaits) {
      EXPECT_TRUE(converted) << command.screen();
    }
    // Only the command's own lock keeps the program's append waiting, and then the command runs.
    if (adding.metLock()) {
      EXPECT_TRUE(converted);
    }
    // The box is asked exactly where the cards were sealed beside a program that started plain.
    const bool sealedBeside = !race.startsSealed && converted;
    if (!adding.box().empty()) {
      EXPECT_TRUE(sealedBeside) << adding.box();
      EXPECT_NE(adding.box().find(kMeanwhileNote), std::string::npos) << adding.box();
    } else {
      EXPECT_FALSE(sealedBeside && adding.othersDoneAtAppend()) << "no passphrase box";
    }
    expectCards(here, race.startsSealed != converted, kOld + cardLine(added));
  }

  // From the title to the menu; on a sealed file through the passphrase box.
  static void openAtMenu(TmuxSession& session, bool sealed) {
    if (!sealed) {
      reachMenu(session);
      return;
    }
    ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
    session.press("Space");
    ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
    enter(session, "A:");
    ASSERT_TRUE(session.waitForText(kBox, 12)) << session.picture();
    enter(session, std::string(kPassphrase));
    ASSERT_TRUE(session.waitForText(kMenu, 3)) << session.picture();
  }
};

// The program's steps: the menu choice, eight fields, the confirmation, END, the data disk.
constexpr size_t kAddSteps = 12;

TEST_F(StoreRacesE2e, SealedBesideTheMenuTheProgramsNextCardAsksForThePassphrase) {
  conversionRounds({"seal", false, 0, 0, true});
}

TEST_F(StoreRacesE2e, SealedWhileACardIsTypedTheCardReachesTheSealedFile) {
  conversionRounds({"seal", false, 1, kAddSteps, false});
}

TEST_F(StoreRacesE2e, UnsealedBesideASealedSessionTheCardReachesThePlainFile) {
  conversionRounds({"unseal", true, 0, kAddSteps, false});
}

TEST_F(StoreRacesE2e, AnImportRacingASealAddsItsCardsToTheOneFileOrSaysItFailed) {
  const unsigned seed = raceSeed();
  SCOPED_TRACE("TALVERON_RACE_SEED=" + std::to_string(seed));
  Timing timing(seed);
  for (int round = 1; round <= rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::filesystem::path here = roundDirectory(round);
    writeFile(here.filename().string() + "/MDX.DAT", kOld);
    writeFile(here.filename().string() + "/in.csv", kImport);
    const auto start = Clock::now();
    const auto sealAt = start + milliseconds(timing.between(0, 1000));
    const auto importAt = start + milliseconds(timing.between(0, 3000));
    SCOPED_TRACE("the seal started after " + std::to_string((sealAt - start) / milliseconds(1)) +
                 " ms, the import after " + std::to_string((importAt - start) / milliseconds(1)) +
                 " ms");
    Command seal(here, "seal", {"Passphrase: ", "Passphrase again: "},
                 [&] { return Clock::now() >= sealAt; });
    Command import(here, "import --format csv in.csv", {"Passphrase: "},
                   [&] { return Clock::now() >= importAt; });
    ASSERT_TRUE(runRace({&seal, &import}, timing)) << seal.picture() << import.picture();

    ASSERT_TRUE(seal.endedSoundly()) << seal.screen();
    ASSERT_TRUE(import.endedSoundly()) << import.screen();
    // One of them holds the lock first: it never keeps both out.
    EXPECT_TRUE(seal.status() == 0 || import.status() == 0) << seal.screen() << import.screen();
    if (import.status() == 0) {
      EXPECT_NE(import.screen().find("1 card added"), std::string::npos);
    }
    expectCards(here, seal.status() == 0, kOld + (import.status() == 0 ? kImported : ""),
                {"in.csv"});
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace talveron::e2e
