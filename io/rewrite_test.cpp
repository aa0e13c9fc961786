#include "io/rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::textAt;

bool rewriteWith(Harness& h, const std::string& file, const std::string& bytes,
                 int* produced = nullptr) {
  return rewriteFile(h.app.choice(), h.path(file), [&](Rewrite& rewrite) {
    if (produced != nullptr) ++*produced;
    rewrite.write(bytes);
    return true;
  });
}

size_t filesIn(const Harness& h) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(h.dir()),
                                           std::filesystem::directory_iterator()));
}

TEST(Rewrite, KeepsTheOldFileUntilTheNewOneIsWholeAndKeepsItsMode) {
  Harness h;
  h.writeFile("MDX.DAT", "OLD\r\n");
  ::chmod(h.path("MDX.DAT").c_str(), 0640);
  {
    Rewrite rewrite(h.app.choice(), h.path("MDX.DAT"));
    rewrite.start();
    rewrite.write("NEW\r\n");
    EXPECT_EQ(h.readFile("MDX.DAT"), "OLD\r\n");
    // Dropped without committing, as when the program is ended half-way.
  }
  EXPECT_EQ(h.readFile("MDX.DAT"), "OLD\r\n");
  EXPECT_EQ(filesIn(h), 1u);
  EXPECT_TRUE(rewriteWith(h, "MDX.DAT", "NEW\r\n"));
  EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n");
  struct stat status {};
  ::stat(h.path("MDX.DAT").c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0640u);  // an existing file keeps its mode
  EXPECT_EQ(filesIn(h), 1u);
}

TEST(Rewrite, FailuresStartTheWholeRewriteAgain) {
  for (const char* call : {"pwrite", "fsync", "rename", "open"}) {
    Harness h;
    h.writeFile("MDX.DAT", "OLD\r\n");
    h.terminal.type("\r");
    h.os.failNext(call, EIO, 1, "MDX.DAT");
    int produced = 0;
    EXPECT_TRUE(rewriteFile(h.app.choice(), h.path("MDX.DAT"), [&](Rewrite& rewrite) {
      ++produced;
      rewrite.write("NEW\r\n");
      return true;
    })) << call;
    EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n") << call;
    EXPECT_EQ(textAt(h.screen(), 1, 1, 34), "BAD DISK. REPLACE AND PRESS ENTER.") << call;
    EXPECT_EQ(produced, std::string(call) == "open" ? 1 : 2) << call;
    EXPECT_EQ(filesIn(h), 1u) << call;
  }
}

// Room reserved for the new file: a file system that cannot reserve goes without, a disk
// without the room is a failure met like any other, and the rewrite is produced again.
TEST(Rewrite, AReservationThatCannotBeHadIsNoFailureAndOneThatFailsIsMet) {
  const struct {
    int error;
    int produced;
  } cases[] = {{EOPNOTSUPP, 1}, {ENOSYS, 1}, {ENOSPC, 2}, {EIO, 2}};
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", "OLD\r\n");
    h.terminal.type("\r");
    h.os.failNext("reserve", c.error, 1, "MDX.DAT");
    int produced = 0;
    EXPECT_TRUE(rewriteFile(h.app.choice(), h.path("MDX.DAT"), [&](Rewrite& rewrite) {
      ++produced;
      rewrite.reserve(5);
      rewrite.write("NEW\r\n");
      return true;
    })) << c.error;
    EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n") << c.error;
    EXPECT_EQ(produced, c.produced) << c.error;
    EXPECT_EQ(filesIn(h), 1u) << c.error;
  }
}

// Writes down when each failure is met, against what the rewrite had produced by then.
class FailureLog : public FailureHandler {
 public:
  explicit FailureLog(std::vector<std::string>& events) : events_(events) {}
  std::optional<std::string> meet(const DeviceError& error, std::string_view, Stage) override {
    events_.push_back("met " + error.operation);
    return std::nullopt;
  }

 private:
  std::vector<std::string>& events_;
};

// A write that fails is met at one point of the attempt whatever the file's size: once the whole
// new file has been produced, not inside write() because the write buffer happened to fill (a
// large file) rather than only as the commit wrote it out (a small one).
TEST(Rewrite, AFailedWriteIsMetAtTheSamePointForASmallAndALargeFile) {
  for (const size_t size : {size_t{100}, size_t{3} << 20}) {
    Harness h;
    h.writeFile("MDX.DAT", "OLD\r\n");
    std::vector<std::string> events;
    FailureLog log(events);
    Recovery recovery(log);
    MenuChoice choice(h.os, recovery);
    h.os.failNext("pwrite", EIO, 1, "MDX.DAT");
    const std::string block(4096, 'n');
    EXPECT_TRUE(rewriteFile(choice, h.path("MDX.DAT"), [&](Rewrite& rewrite) {
      for (size_t written = 0; written < size; written += block.size()) {
        rewrite.write(std::string_view(block).substr(0, std::min(block.size(), size - written)));
      }
      events.push_back("produced");
      return true;
    })) << size;
    EXPECT_EQ(events, (std::vector<std::string>{"produced", "met write", "produced"})) << size;
    EXPECT_EQ(h.readFile("MDX.DAT").size(), size) << size;
    EXPECT_EQ(filesIn(h), 1u) << size;
  }
}

// What is at stake is told with each failure: the cards typed while the old file stands, nothing
// once the new one is in place, even for a further file the same choice goes on to write.
TEST(Rewrite, NothingIsAtStakeOnceTheNewFileIsInPlace) {
  Harness h;
  h.writeFile("MDX.DAT", "OLD\r\n");
  struct StakeLog : FailureHandler {
    std::vector<std::string> stakes;
    std::optional<std::string> meet(const DeviceError& error, std::string_view atStake,
                                    Stage) override {
      stakes.push_back(error.operation + ": " + std::string(atStake));
      return std::nullopt;
    }
  } log;
  Recovery recovery(log);
  MenuChoice choice(h.os, recovery);
  const MenuChoice::Stake stake(choice, "the cards typed");
  h.os.failNext("pwrite", EIO, 1, "MDX.DAT");
  EXPECT_TRUE(rewriteFile(choice, h.path("MDX.DAT"), [](Rewrite& rewrite) {
    rewrite.write("NEW\r\n");
    return true;
  }));
  h.writeFile("MDX.PRN", "");
  h.os.failNext("pwrite", EIO, 1, "MDX.PRN");
  EXPECT_TRUE(rewriteFile(choice, h.path("MDX.PRN"), [](Rewrite& rewrite) {
    rewrite.write("REPORT\r\n");
    return true;
  }));
  EXPECT_EQ(log.stakes, (std::vector<std::string>{"write: the cards typed", "write: "}));
  EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n");
  EXPECT_EQ(h.readFile("MDX.PRN"), "REPORT\r\n");
}

TEST(Rewrite, ReplacesTheTargetOfASymbolicLinkAndKeepsTheLink) {
  Harness h;
  h.writeFile("real.dat", "OLD\r\n");
  std::filesystem::create_symlink("real.dat", h.path("MDX.DAT"));
  EXPECT_TRUE(rewriteWith(h, "MDX.DAT", "NEW\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(h.path("MDX.DAT")));
  EXPECT_EQ(h.readFile("real.dat"), "NEW\r\n");
  EXPECT_EQ(filesIn(h), 2u);
}

TEST(Rewrite, AFileThatMayNotBeWrittenIsWriteProtected) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Harness h;
  h.writeFile("MDX.DAT", "OLD\r\n");
  ::chmod(h.path("MDX.DAT").c_str(), 0444);
  h.terminal.type("\r");
  EXPECT_FALSE(h.run([&](App&) { rewriteWith(h, "MDX.DAT", "NEW\r\n"); }));
  EXPECT_EQ(textAt(h.screen(), 1, 1, 45), "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.");
  EXPECT_EQ(h.readFile("MDX.DAT"), "OLD\r\n");
}

TEST(Rewrite, AFailedLookAtTheOldFileIsAFailureNotANewMode) {
  Harness h;
  h.writeFile("MDX.DAT", "OLD\r\n");
  ::chmod(h.path("MDX.DAT").c_str(), 0644);
  h.terminal.type("\r");
  h.os.failNext("lstat", EIO, 1, "MDX.DAT");
  EXPECT_TRUE(rewriteWith(h, "MDX.DAT", "NEW\r\n"));
  struct stat status {};
  ::stat(h.path("MDX.DAT").c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_EQ(textAt(h.screen(), 1, 1, 34), "BAD DISK. REPLACE AND PRESS ENTER.");
}

enum class Made { kFile, kDirectory, kLink };

// What killed runs leave in a data directory, and names that only look like it, beside MDX.DAT.
// A rewrite of MDX.DAT clears away the temporary files of all three card files and nothing else.
TEST(RewriteLeftovers, EveryCardFilesTemporariesOfTheUserGoAndNothingElse) {
  const struct {
    const char* name;
    Made made;
    bool removed;
  } cases[] = {
      {"MDX.DAT.new-4242-1", Made::kFile, true}, {"MDX.ENC.new-77-3", Made::kFile, true},
      {"MDX.AGE.new-1-12", Made::kFile, true},   {"MDX.DAT.new-1-x", Made::kFile, false},
      {"MDX.DAT.new-1-", Made::kFile, false},    {"MDX.DAT.new--2", Made::kFile, false},
      {"MDX.DAT.new-1-2-3", Made::kFile, false}, {"MDX.DATX.new-1-2", Made::kFile, false},
      {"XMDX.DAT.new-1-2", Made::kFile, false},  {"mdx.dat.new-1-2", Made::kFile, false},
      {"MDX.DAT.new", Made::kFile, false},       {"MDX.DAT.tmp-4242-0", Made::kFile, false},
      {"cards.dat.new-1-2", Made::kFile, false}, {"MDX.ENC.new-5-6", Made::kDirectory, false},
      {"MDX.AGE.new-7-8", Made::kLink, false},
  };
  Harness h;
  h.writeFile("MDX.DAT", "OLD\r\n");
  h.writeFile("kept", "LINKED");
  for (const auto& c : cases) {
    if (c.made == Made::kFile) h.writeFile(c.name, "LEFT");
    if (c.made == Made::kDirectory) std::filesystem::create_directory(h.path(c.name));
    if (c.made == Made::kLink) std::filesystem::create_symlink("kept", h.path(c.name));
  }
  EXPECT_TRUE(rewriteWith(h, "MDX.DAT", "NEW\r\n"));
  EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n");
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(h.path(c.name))), !c.removed)
        << c.name;
  }
  EXPECT_EQ(h.readFile("kept"), "LINKED");
}

TEST(RewriteLeftovers, AnotherUsersTemporariesStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  Harness h;
  h.writeFile("MDX.DAT", "OLD\r\n");
  for (const char* name : {"MDX.DAT.new-1-2", "MDX.ENC.new-3-4", "MDX.AGE.new-5-6"}) {
    h.writeFile(name, "THEIRS");
    ASSERT_EQ(::chown(h.path(name).c_str(), 1001, 1001), 0);
  }
  EXPECT_TRUE(rewriteWith(h, "MDX.DAT", "NEW\r\n"));
  EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n");
  for (const char* name : {"MDX.DAT.new-1-2", "MDX.ENC.new-3-4", "MDX.AGE.new-5-6"}) {
    EXPECT_EQ(h.readFile(name), "THEIRS") << name;
  }
}

// A file named at NEW FILE NAME clears away its own temporaries, as a card file does.
TEST(RewriteLeftovers, AnyOtherFileClearsItsOwnTemporaries) {
  Harness h;
  h.writeFile("cards.dat", "OLD\r\n");
  h.writeFile("cards.dat.new-9-9", "LEFT");
  h.writeFile("cards.dat.new", "MINE");
  h.writeFile("MDX.ENC.new-9-9", "LEFT");
  EXPECT_TRUE(rewriteWith(h, "cards.dat", "NEW\r\n"));
  EXPECT_EQ(h.readFile("cards.dat"), "NEW\r\n");
  EXPECT_FALSE(h.exists("cards.dat.new-9-9"));
  EXPECT_FALSE(h.exists("MDX.ENC.new-9-9"));
  EXPECT_TRUE(h.exists("cards.dat.new"));
  EXPECT_EQ(filesIn(h), 2u);
}

// A file system without Unix owners and modes (FAT, exFAT, FUSE) refuses to set them, once or
// every time: the rewrite goes through without a message, for a file that is there and a new one.
TEST(RewriteOwnerAndMode, AFileSystemWithoutThemIsNoFailure) {
  for (const char* call : {"fchmod", "fchown"}) {
    for (const int error : {ENOSYS, EOPNOTSUPP, EPERM}) {
      for (const int times : {1, 1000}) {
        for (const bool replaces : {true, false}) {
          const std::string what = std::string(call) + " " + std::to_string(error) + " x" +
                                   std::to_string(times) + (replaces ? " replacing" : " new");
          Harness h;
          if (replaces) h.writeFile("MDX.DAT", "OLD\r\n");
          h.os.failNext(call, error, times);
          int produced = 0;
          EXPECT_TRUE(h.run([&](App&) { rewriteWith(h, "MDX.DAT", "NEW\r\n", &produced); }))
              << what;
          EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n") << what;
          EXPECT_EQ(produced, 1) << what;
          EXPECT_EQ(filesIn(h), 1u) << what;
          EXPECT_EQ(textAt(h.screen(), 1, 1, 40), std::string(40, ' ')) << what;
        }
      }
    }
  }
}

// Any other failure to set them is a failure of the rewrite, met by the recovery, which writes
// the whole file again; so is one where the file replaced belongs to someone else (root's, in a
// directory of root's, which the trust rule lets another user write: only root sets that up).
TEST(RewriteOwnerAndMode, OtherFailuresGoThroughTheRecovery) {
  const struct {
    const char* call;
    int error;
    bool othersFile;
    const char* message;
  } cases[] = {
      {"fchmod", EIO, false, "BAD DISK. REPLACE AND PRESS ENTER."},
      {"fchown", EIO, false, "BAD DISK. REPLACE AND PRESS ENTER."},
      {"fchmod", EPERM, true, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER."},
  };
  for (const auto& c : cases) {
    if (c.othersFile && ::geteuid() != 0) continue;
    Harness h;
    h.writeFile("MDX.DAT", "OLD\r\n");
    if (c.othersFile) h.os.runAs(1);
    h.terminal.type("\r");
    h.os.failNext(c.call, c.error, 1);
    int produced = 0;
    EXPECT_TRUE(h.run([&](App&) { rewriteWith(h, "MDX.DAT", "NEW\r\n", &produced); })) << c.call;
    EXPECT_EQ(textAt(h.screen(), 1, 1, static_cast<int>(std::string(c.message).size())), c.message)
        << c.call;
    EXPECT_EQ(h.readFile("MDX.DAT"), "NEW\r\n") << c.call;
    EXPECT_EQ(produced, 2) << c.call;
    EXPECT_EQ(filesIn(h), 1u) << c.call;
  }
}

}  // namespace
}  // namespace talveron
