#include "io/trusted_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "io/device_error.h"
#include "io/files.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;

constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;

TEST(TrustRule, FollowsOrRefusesByTheDirectoryAndTheOwners) {
  const struct {
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t entryOwner;
    uid_t user;
    bool trusted;
  } cases[] = {
      // A directory only its owner may write: whatever is in it is the user's arrangement.
      {0755, kUser, kOther, kUser, true},
      {0700, kUser, kUser, kUser, true},
      {0755, kRoot, kOther, kRoot, true},
      // Others may write it (the system's temporary directory, a shared folder).
      {01777, kRoot, kOther, kUser, false},
      {01777, kRoot, kUser, kUser, true},
      {01777, kRoot, kRoot, kUser, true},    // the directory's owner
      {01777, kRoot, kOther, kRoot, false},  // root is no exception
      {0777, kUser, kOther, kUser, false},
      {0777, kUser, kUser, kRoot, true},  // as root, in a user's directory: the owner's own
      {0777, kOther, kOther, kUser, true},
      {0770, kUser, kOther, kUser, false},  // the group may write it
      {0757, kUser, kOther, kUser, false},
      {01755, kRoot, kOther, kUser, true},  // sticky alone changes nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayTrust(c.directoryMode, c.directoryOwner, c.entryOwner, c.user), c.trusted)
        << std::oct << c.directoryMode << std::dec << " dir " << c.directoryOwner << " entry "
        << c.entryOwner << " user " << c.user;
  }
}

// A shared directory as root sees it: 1777 (or 0777), owned by root, with names planted by
// another user (made theirs with lchown) and the program taking itself for a third user.
class SharedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    h.os.runAs(kUser);
    ::chmod(h.dir().c_str(), 01777);
    std::filesystem::create_directory(h.path("private"));
    h.writeFile("private/secret", "PRIVATE\r\n");
  }
  void plant(const std::string& name, uid_t owner) {
    ASSERT_EQ(::lchown(h.path(name).c_str(), owner, owner), 0);
  }
  void link(const std::string& target, const std::string& name, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), h.path(name).c_str()), 0);
    plant(name, owner);
  }
  int refusal(const std::string& name, Purpose purpose) {
    try {
      resolveTrusted(h.os, h.path(name), purpose);
      return 0;
    } catch (const DeviceError& error) {
      EXPECT_EQ(error.reason, name + " belongs to another user");
      return error.code;
    }
  }

  Harness h;
};

TEST_F(SharedDirectory, ALinkOfAnotherUserIsNeverFollowed) {
  link(h.path("private/secret"), "MDX.ENC", kOther);
  EXPECT_EQ(refusal("MDX.ENC", Purpose::kWriting), kPermissionDenied);
  EXPECT_EQ(refusal("MDX.ENC", Purpose::kReading), kPermissionDenied);
  // The user's own link, and the directory owner's, are followed.
  link(h.path("private/secret"), "MDX.DAT", kUser);
  EXPECT_EQ(resolveTrusted(h.os, h.path("MDX.DAT"), Purpose::kWriting).path,
            h.path("private/secret"));
  link("private/secret", "MDX.AGE", kRoot);
  EXPECT_EQ(resolveTrusted(h.os, h.path("MDX.AGE"), Purpose::kReading).path,
            h.path("private/secret"));
}

TEST_F(SharedDirectory, AFileOfAnotherUserIsReadButNeverWritten) {
  h.writeFile("MDX.DAT", "\"Theirs\",\"1\",\"\",\"\",\"\",\"\",0,0\r\n");
  plant("MDX.DAT", kOther);
  EXPECT_EQ(refusal("MDX.DAT", Purpose::kWriting), kPermissionDenied);
  EXPECT_TRUE(resolveTrusted(h.os, h.path("MDX.DAT"), Purpose::kReading).exists);
}

TEST_F(SharedDirectory, ARewriteOverAPlantedLinkLeavesItsTargetAlone) {
  h.writeFile("MDX.DAT", "MINE\r\n");
  link(h.path("private/secret"), "MDX.ENC", kOther);
  h.terminal.type("\r\x1b");  // ENTER tries again, ESCAPE goes back
  EXPECT_THROW(rewriteFile(h.app.choice(), h.path("MDX.ENC"),
                           [](Rewrite& rewrite) {
                             rewrite.write("ENCODED");
                             return true;
                           }),
               OperationAbandoned);
  EXPECT_EQ(h.readFile("private/secret"), "PRIVATE\r\n");
  EXPECT_EQ(testing::textAt(h.screen(), 1, 1, 45), "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.");
  EXPECT_EQ(testing::rowText(h.screen(), 25), std::string(80, ' '));
  // Nothing of the rewrite is left: only what was there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir()),
                          std::filesystem::directory_iterator()),
            3);
}

// Names a rewrite would take for its temporary file, planted by another user beforehand: a link
// into the user's private folder and a file of theirs. The rewrite takes a name of its own, leaves
// both as they were, and clears away only a leftover of the user's own.
TEST_F(SharedDirectory, PlantedTemporaryNamesAreNeitherUsedNorRemoved) {
  h.writeFile("MDX.ENC", "OLD");
  plant("MDX.ENC", kUser);
  const std::string first = "MDX.ENC.new-" + std::to_string(::getpid()) + "-1";
  const std::string second = "MDX.ENC.new-" + std::to_string(::getpid()) + "-2";
  link(h.path("private/secret"), first, kOther);
  h.writeFile(second, "THEIRS");
  plant(second, kOther);
  h.writeFile("MDX.ENC.new-1-1", "MY LEFTOVER");
  plant("MDX.ENC.new-1-1", kUser);
  EXPECT_TRUE(rewriteFile(h.app.choice(), h.path("MDX.ENC"), [](Rewrite& rewrite) {
    rewrite.write("NEW");
    return true;
  }));
  EXPECT_EQ(h.readFile("MDX.ENC"), "NEW");
  EXPECT_EQ(h.readFile("private/secret"), "PRIVATE\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(h.path(first)));
  EXPECT_EQ(h.readFile(second), "THEIRS");
  EXPECT_FALSE(std::filesystem::exists(h.path("MDX.ENC.new-1-1")));
}

TEST_F(SharedDirectory, DeletingThroughAPlantedLinkDeletesNothing) {
  link(h.path("private/secret"), "MDX.DAT", kOther);
  h.terminal.type("\x1b");
  EXPECT_THROW(deleteFile(h.app.choice(), h.path("MDX.DAT")), OperationAbandoned);
  EXPECT_EQ(h.readFile("private/secret"), "PRIVATE\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(h.path("MDX.DAT")));
}

TEST(Rewrite, KeepsOnlyThePermissionBitsAndWritesThroughA0600TemporaryFile) {
  Harness h;
  h.writeFile("MDX.ENC", "OLD");
  ASSERT_EQ(::chmod(h.path("MDX.ENC").c_str(), 06666), 0);
  mode_t whileWritten = 0;
  EXPECT_TRUE(rewriteFile(h.app.choice(), h.path("MDX.ENC"), [&](Rewrite& rewrite) {
    rewrite.write("NEW");
    for (const auto& entry : std::filesystem::directory_iterator(h.dir())) {
      if (entry.path().filename() == "MDX.ENC") continue;
      struct stat status {};
      ::stat(entry.path().c_str(), &status);
      whileWritten = status.st_mode & 07777;
    }
    return true;
  }));
  EXPECT_EQ(whileWritten, 0600u);
  struct stat status {};
  ::stat(h.path("MDX.ENC").c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(h.readFile("MDX.ENC"), "NEW");
}

TEST(OpeningAFile, APlantedFifoIsRefusedWithoutBlocking) {
  Harness h;
  ASSERT_EQ(::mkfifo(h.path("print.txt").c_str(), 0666), 0);
  for (const Purpose purpose : {Purpose::kReading, Purpose::kWriting}) {
    try {
      openTrusted(h.os, h.path("print.txt"), purpose, O_WRONLY | O_CREAT | O_APPEND, 0600);
      ADD_FAILURE() << "a FIFO was opened";
    } catch (const DeviceError& error) {
      EXPECT_EQ(error.code, kBadFileName);
    }
  }
}

}  // namespace
}  // namespace talveron
