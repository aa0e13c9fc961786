// The fault matrix of the commands that write: import on a plain MDX.DAT (appended to in place,
// by a rewrite past a Ctrl+Z, created, through a link) and on a sealed MDX.AGE, seal and unseal,
// each run in process through the faulty seam. Each call of a clean run fails in turn, once and
// for ever, with the errors a disk gives (an interrupted call is made again and must not show);
// then each fails once with a second failure while the first is cleaned up; then the disk fills
// part way through each write. A command never tries a step again, so every run is judged by what
// it claimed against what it left in the data directory:
// - status 0: its output, and exactly the new files; a warning line beside it only where the
//   failure it speaks of came once the new file was in place (renamed, or the append flushed);
// - status 1: nothing on standard output, one line on standard error, and exactly the old files
//   (what the cleaning up would have removed may stay only where the system refused that too);
// - never a temporary file, never a plain card field in a file beside MDX.AGE but the card files
//   themselves, nor in any write of an operation that ends sealed; a symbolic link stays a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "cli/companions.h"
#include "shell/seal_commands.h"
#include "tests/support/fault_matrix.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/watched_os.h"

namespace talveron {
namespace {

using testing::CallTrace;
using testing::describe;
using testing::DirectoryFiles;
using testing::FailureKind;
using testing::Fault;
using testing::ScriptedPrompt;
using testing::WatchedOs;

constexpr CalendarDate kToday{2024, 3, 15};
constexpr std::string_view kPassphrase = "kiwi banana";
constexpr int kWorkFactor = 1;  // a cheap key derivation: the matrix derives one in every run

std::string line(const std::string& name, const std::string& account) {
  return cardLine({name, account, "2/24", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

const std::string kOld = line("First Bank", "4000 1111 2222 3333") + line("Store", "6000 5555");
const std::string kImported =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n"
    "New Bank,7000 6666,1/30,Box 9,City 9,555-0009,100,5\n";
const std::string kAdded =
    cardLine({"New Bank", "7000 6666", "1/30", "Box 9", "City 9", "555-0009", 100, 5});
const std::string kFarCtrlZ = "\x1a" + std::string(200, 'j');
// Fields of the cards above, which no file beside MDX.AGE may hold.
const std::vector<std::string> kCardFields = {"Box 1", "Box 9", "4000 1111", "7000 6666"};

// In the directories below a sealed file stands as the plain bytes it opens to after this mark,
// and a symbolic link as what it names after the other.
constexpr std::string_view kSealedMark = "sealed: ";
constexpr std::string_view kLinkMark = "-> ";
std::string sealedHolding(const std::string& plain) {
  return std::string(kSealedMark) + plain;
}

enum class Command { kImport, kSeal, kUnseal };

struct Operation {
  const char* name;
  Command command;
  DirectoryFiles before;
  DirectoryFiles after;
  std::string imported = kImported;  // the CSV file an import reads
  std::string report = "1 card added\n";
};

// More cards than an import keeps in memory: the rest wait in a temporary file of their own
// until the append.
constexpr int kManyCards = 20000;
std::string manyImported() {
  std::string csv = "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n";
  for (int i = 0; i < kManyCards; ++i) {
    csv += "Bank " + std::to_string(i) + ",7000 " + std::to_string(i) +
           ",1/30,Box 9,City 9,"
           "555-0009,100,5\n";
  }
  return csv;
}
std::string manyAdded() {
  std::string lines;
  for (int i = 0; i < kManyCards; ++i) {
    lines += cardLine({"Bank " + std::to_string(i), "7000 " + std::to_string(i), "1/30", "Box 9",
                       "City 9", "555-0009", 100, 5});
  }
  return lines;
}

const Operation kOperations[] = {
    {"import", Command::kImport, {{"MDX.DAT", kOld}}, {{"MDX.DAT", kOld + kAdded}}},
    {"first import", Command::kImport, {}, {{"MDX.DAT", kAdded}}},
    // Before a Ctrl+Z far from the end the append is a rewrite.
    {"import before a far Ctrl+Z",
     Command::kImport,
     {{"MDX.DAT", kOld + kFarCtrlZ}},
     {{"MDX.DAT", kOld + kAdded + kFarCtrlZ}}},
    {"import through a link",
     Command::kImport,
     {{"MDX.DAT", "-> cards.dat"}, {"cards.dat", kOld}},
     {{"MDX.DAT", "-> cards.dat"}, {"cards.dat", kOld + kAdded}}},
    {"import on a sealed file",
     Command::kImport,
     {{"MDX.AGE", sealedHolding(kOld)}},
     {{"MDX.AGE", sealedHolding(kOld + kAdded)}}},
    {"import on a sealed file through a link",
     Command::kImport,
     {{"MDX.AGE", "-> cards.age"}, {"cards.age", sealedHolding(kOld)}},
     {{"MDX.AGE", "-> cards.age"}, {"cards.age", sealedHolding(kOld + kAdded)}}},
    {"seal", Command::kSeal, {{"MDX.DAT", kOld}}, {{"MDX.AGE", sealedHolding(kOld)}}},
    {"unseal", Command::kUnseal, {{"MDX.AGE", sealedHolding(kOld)}}, {{"MDX.DAT", kOld}}},
    {"import of more cards than are kept in memory",
     Command::kImport,
     {{"MDX.DAT", kOld}},
     {{"MDX.DAT", kOld + manyAdded()}},
     manyImported(),
     std::to_string(kManyCards) + " cards added\n"},
};

bool holdsSealed(const DirectoryFiles& files) {
  return std::any_of(files.begin(), files.end(),
                     [](const auto& file) { return file.second.starts_with(kSealedMark); });
}

std::string expectedOutput(const Operation& operation) {
  return operation.command == Command::kImport ? operation.report : "";
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  DirectoryFiles files;  // sealed files by what they open to
  CallTrace trace;
  bool wroteCards = false;  // a write carried a card field
};

std::string scratchDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "talveron-commands-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
  return pattern + "/";
}

class CommandFaults : public ::testing::Test {
 protected:
  void SetUp() override { sealed_[kOld] = sealBytes(newSealKey(kPassphrase, kWorkFactor), kOld); }
  void TearDown() override {
    std::filesystem::remove_all(data_);
    std::filesystem::remove_all(source_);
  }

  // The data directory holding exactly `files`.
  void arrange(const DirectoryFiles& files) {
    for (const auto& entry : std::filesystem::directory_iterator(data_)) {
      std::filesystem::remove(entry.path());
    }
    for (const auto& [name, bytes] : files) {
      if (bytes.starts_with(kLinkMark)) {
        std::filesystem::create_symlink(bytes.substr(kLinkMark.size()), data_ + name);
      } else {
        std::ofstream(data_ + name, std::ios::binary)
            << (bytes.starts_with(kSealedMark) ? sealed_.at(bytes.substr(kSealedMark.size()))
                                               : bytes);
      }
    }
  }

  // The data directory, a sealed file shown by what it opens to.
  DirectoryFiles left() const {
    DirectoryFiles files = testing::filesIn(data_);
    for (auto& [name, bytes] : files) {
      if (!bytes.starts_with("age-encryption.org/")) continue;
      try {
        bytes = sealedHolding(std::string(openBytes(bytes, kPassphrase).view()));
      } catch (const SealError& error) {
        bytes = "a sealed file that does not open: " + error.message;
      }
    }
    return files;
  }

  Outcome run(const Operation& operation, const std::function<void(WatchedOs&)>& faults);
  Outcome cleanRun(const Operation& operation);
  int runCommand(const Operation& operation, Os& os, std::ostream& out, std::ostream& err);

  std::string data_ = scratchDirectory();
  std::string source_ = scratchDirectory();  // the file imported lies outside the data directory
  std::map<std::string, std::string> sealed_;
  Clock clock_;
};

int CommandFaults::runCommand(const Operation& operation, Os& os, std::ostream& out,
                              std::ostream& err) {
  const std::string passphrase(kPassphrase);
  std::vector<std::string> typed;
  if (operation.command == Command::kSeal) typed = {passphrase, passphrase};
  if (holdsSealed(operation.before)) typed = {passphrase};
  ScriptedPrompt prompt(typed);
  if (operation.command == Command::kImport) {
    const std::string file = source_ + "in.csv";
    std::ofstream(file, std::ios::binary) << operation.imported;
    const std::vector<std::string_view> arguments = {"import",   "--data", data_,
                                                     "--format", "csv",    file};
    return runCompanion(arguments, os, prompt, kToday, out, err);
  }
  try {
    runSealCommand({operation.command == Command::kSeal, data_, kWorkFactor}, os, prompt);
    return 0;
  } catch (const CommandFailed& failure) {
    err << "talveron: " << failure.line << "\n";
    return 1;
  }
}

Outcome CommandFaults::run(const Operation& operation,
                           const std::function<void(WatchedOs&)>& faults) {
  arrange(operation.before);
  WatchedOs os(clock_, kCardFields);
  faults(os);
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = runCommand(operation, os, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  outcome.files = left();
  outcome.trace = CallTrace::of(os);
  outcome.wroteCards = os.leaked();
  return outcome;
}

// Where the new file went in place: a rename onto a name that is no temporary file, or the flush
// of a file that is neither a temporary file nor a directory (an append's), that went through.
std::optional<int> placed(const CallTrace& trace) {
  for (int call = 0; call < trace.size(); ++call) {
    const std::string& path = trace.path(call);
    const bool temporary = path.find(".new-") != std::string::npos;
    const bool renamed = trace.call(call) == "rename" && !temporary;
    const bool flushed =
        trace.call(call) == "fsync" && !temporary && !std::filesystem::is_directory(path);
    if ((renamed || flushed) && !trace.failedAt(call)) return call;
  }
  return std::nullopt;
}

// Whether the failure a warning speaks of (the last one) came once the new file was in place.
// An earlier failure may have been passed over on purpose (a failed close after reading).
bool failedOncePlaced(const CallTrace& trace) {
  const std::optional<int> place = placed(trace);
  return place && !trace.failed.empty() && trace.failed.back() > *place;
}

bool holds(const DirectoryFiles& files, const std::string& name, const std::string& bytes) {
  const auto found = files.find(name);
  return found != files.end() && found->second == bytes;
}

// After the failure that ends a command, what it made is removed again: a temporary file, a card
// file it created, a conversion's new file. Where the system refuses that too (the removal, or
// the look at the old file before a conversion's new one goes), what it would have removed stays
// beside the old files, which are as they were. That is the only leftover there may be: the last
// failure is then that refusal.
bool cleaningUpRefused(const Operation& operation, const Outcome& run) {
  const std::vector<int>& failed = run.trace.failed;
  if (failed.size() < 2) return false;
  const std::string& refused = run.trace.call(failed.back());
  const std::string removed = std::filesystem::path(run.trace.path(failed.back())).filename();
  for (const auto& [name, bytes] : operation.before) {
    if (!holds(run.files, name, bytes)) return false;
  }
  bool left = false;
  for (const auto& [name, bytes] : run.files) {
    if (operation.before.contains(name)) continue;
    const bool newFile = holds(operation.after, name, bytes);
    if (!(refused == "unlink" && name == removed) && !(refused == "lstat" && newFile)) return false;
    left = true;
  }
  return left;
}

// After the work is done, a temporary file whose removal the system refused to the end stays
// beside the new files, and the warning names it.
bool removalRefusedOncePlaced(const Operation& operation, const Outcome& run) {
  const std::vector<int>& failed = run.trace.failed;
  if (failed.empty() || run.trace.call(failed.back()) != "unlink") return false;
  const std::string removed = std::filesystem::path(run.trace.path(failed.back())).filename();
  DirectoryFiles files = run.files;
  return files.erase(removed) == 1 && files == operation.after &&
         run.err.find(removed) != std::string::npos;
}

bool oneLine(const std::string& text) {
  return text.starts_with("talveron: ") && text.find('\n') == text.size() - 1;
}

// Beside a sealed file no file holds a card field but the old or the new card file itself, and
// no write of an operation that ends sealed carried one.
void expectNoPlainCards(const Operation& operation, const Outcome& run, const std::string& what) {
  if (holdsSealed(run.files)) {
    for (const auto& [name, bytes] : run.files) {
      const bool cardFile =
          holds(operation.before, name, bytes) || holds(operation.after, name, bytes);
      const bool plain = !bytes.starts_with(kSealedMark) && !bytes.starts_with(kLinkMark);
      for (const std::string& field : kCardFields) {
        EXPECT_FALSE(plain && !cardFile && bytes.find(field) != std::string::npos)
            << what << ": " << name << " holds plain cards beside a sealed file";
      }
    }
  }
  if (holdsSealed(operation.after)) {
    EXPECT_FALSE(run.wroteCards) << what << ": plain card fields were written to the disk";
  }
}

void expectHonest(const Operation& operation, const Outcome& run, const std::string& what) {
  if (run.status == 0) {
    EXPECT_TRUE(run.files == operation.after || removalRefusedOncePlaced(operation, run))
        << what << ": done, yet " << describe(run.files);
    EXPECT_EQ(run.out, expectedOutput(operation)) << what;
    if (!run.err.empty()) {
      EXPECT_TRUE(oneLine(run.err)) << what << ": " << run.err;
      EXPECT_TRUE(failedOncePlaced(run.trace))
          << what << ": a warning, yet the new file was not in place: " << run.err;
    }
  } else {
    EXPECT_EQ(run.status, 1) << what;
    EXPECT_TRUE(run.files == operation.before || cleaningUpRefused(operation, run))
        << what << ": failed, yet " << describe(run.files) << "; " << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_TRUE(oneLine(run.err)) << what << ": " << run.err;
  }
  expectNoPlainCards(operation, run, what);
}

// The run without faults, whose calls the faults are put on: done, silently, with the new file
// put in place.
Outcome CommandFaults::cleanRun(const Operation& operation) {
  const Outcome clean = run(operation, [](WatchedOs&) {});
  EXPECT_EQ(clean.status, 0) << operation.name << ": " << clean.err;
  EXPECT_EQ(clean.err, "") << operation.name;
  EXPECT_TRUE(placed(clean.trace)) << operation.name;
  expectHonest(operation, clean, operation.name);
  return clean;
}

// An interrupted call is made again; any other error ends the command.
constexpr FailureKind kFailures[] = {
    {EINTR, false}, {EIO, false},  {EIO, true},    {ENOSPC, false}, {ENOSPC, true},
    {EROFS, false}, {EROFS, true}, {EFBIG, false}, {EFBIG, true},
};

TEST_F(CommandFaults, EveryCallOfEveryCommandThatWritesFailingOnceOrForEver) {
  int runs = 0;
  for (const Operation& operation : kOperations) {
    const Outcome clean = cleanRun(operation);
    runs += testing::forEveryFault(clean.trace, kFailures, [&](const Fault& fault) {
      const std::string what = std::string(operation.name) + ", " + fault.describe(clean.trace);
      const Outcome faulty = run(operation, [&](WatchedOs& os) { fault.applyTo(os); });
      if (fault.kind.error == EINTR) {
        EXPECT_EQ(faulty.status, 0) << what << ": " << faulty.err;
        EXPECT_EQ(faulty.err, "") << what;
      }
      expectHonest(operation, faulty, what);
    });
  }
  std::printf("command fault matrix: %d runs\n", runs);
}

// A second failure while the first is cleaned up: an append cut back, a temporary file removed, a
// conversion's new file taken back.
TEST_F(CommandFaults, ASecondFailureWhileTheFirstIsCleanedUp) {
  int runs = 0;
  for (const Operation& operation : kOperations) {
    const Outcome clean = cleanRun(operation);
    runs += testing::forEverySecondFault(clean.trace, [&](const Fault& fault) {
      const Outcome faulty = run(operation, [&](WatchedOs& os) { fault.applyTo(os); });
      expectHonest(operation, faulty,
                   std::string(operation.name) + ", " + fault.describe(clean.trace));
    });
  }
  std::printf("second faults: %d runs\n", runs);
}

// A full disk as a real one fills: the write that does not fit takes what fits, the next one
// fails with ENOSPC.
TEST_F(CommandFaults, TheDiskFillingPartWayThroughEachWrite) {
  int runs = 0;
  for (const Operation& operation : kOperations) {
    const Outcome clean = cleanRun(operation);
    for (const size_t room : testing::roomsAcross(clean.trace)) {
      const std::string what =
          std::string(operation.name) + ", room for " + std::to_string(room) + " bytes";
      const Outcome full = run(operation, [&](WatchedOs& os) { os.roomFor(room); });
      EXPECT_EQ(full.status, 1) << what;
      expectHonest(operation, full, what);
      ++runs;
    }
  }
  std::printf("full disks: %d runs\n", runs);
}

}  // namespace
}  // namespace talveron
