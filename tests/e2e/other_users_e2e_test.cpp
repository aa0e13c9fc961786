// Another user of the machine, with a shared data directory (1777 like the system's temporary
// directory, or 0777): links, files and FIFOs they plant under the program's names never steer its
// writes, never receive its cards and never hang it. The program runs as one account and the
// names are planted as another, both real user ids (setpriv); without root the test is skipped.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

// These are bare numbers, so neither account needs a passwd entry. own() uses the same number as
// the group id too.
constexpr uid_t kUser = 61001;
constexpr uid_t kOther = 61002;
// Repeats kUser as text. If one changes without the other, the files own() gives to kUser no
// longer belong to the account the program runs as.
const std::string kAsUser = "setpriv --reuid=61001 --regid=61001 --clear-groups";

const std::string kMine = "\"Mine\",\"1111\",\"1/99\",\"Box 1\",\"Town\",\"555-0101\",100,5\r\n";
const std::string kSecret = "PRIVATE\r\n";

// The parameter is the mode of the shared directory, so each test body runs once per mode.
class OtherUsersE2e : public E2eTest, public ::testing::WithParamInterface<mode_t> {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running as well; without root the lchown calls in
    // own() would fail.
    if (::geteuid() != 0) GTEST_SKIP() << "two user accounts need root to set up";
    ::chmod(dir().c_str(), 0755);
    std::filesystem::create_directory(dir() / "private");
    // The secret belongs to the account the program runs as, so a write that followed a planted
    // link would succeed and show up in expectSecretUntouched().
    writeFile("private/secret", kSecret);
    own("private", kUser);
    own("private/secret", kUser);
    ::chmod((dir() / "private").c_str(), 0700);
    // The directory stays root's, since own() is never called on it. The mode is set in a separate
    // step because the umask would narrow one given at creation.
    std::filesystem::create_directory(shared());
    ::chmod(shared().c_str(), GetParam());
  }
  std::filesystem::path shared() const { return dir() / "shared"; }
  void own(const std::string& name, uid_t owner) {
    // lchown acts on a link itself. With chown, plantLink() would hand the link's target, such as
    // private/secret, to kOther and leave the link root's.
    ASSERT_EQ(::lchown((dir() / name).c_str(), owner, owner), 0) << name;
  }
  // A symbolic link the other user planted.
  void plantLink(const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, dir() / name);
    own(name, kOther);
  }
  void plantFile(const std::string& name, const std::string& bytes, mode_t mode) {
    writeFile(name, bytes);
    own(name, kOther);
    ::chmod((dir() / name).c_str(), mode);
  }
  void writeMine(const std::string& name, const std::string& bytes) {
    writeFile(name, bytes);
    own(name, kUser);
    ::chmod((dir() / name).c_str(), 0600);
  }
  // The first wait is fatal only to this helper: a failed ASSERT returns to the caller, which
  // carries on with the failure recorded.
  static void expectRefused(TmuxSession& session, const std::string& message,
                            const std::string& name) {
    ASSERT_TRUE(session.waitForText(message)) << session.picture();
    EXPECT_TRUE(session.waitForText(name + " belongs to another user")) << session.picture();
  }
  void expectSecretUntouched() { EXPECT_EQ(readFile("private/secret"), kSecret); }
  // Menu choice 7 encoding, up to the message that refuses the planted MDX.ENC.
  static void encodeToTheRefusal(TmuxSession& session) {
    reachMenu(session);
    session.type("7");
    ASSERT_TRUE(session.waitForText("Enter selection:", 19)) << session.picture();
    enter(session, "1");
    ASSERT_TRUE(session.waitForText("Enter password:", 12)) << session.picture();
    enter(session, "k");
    ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
    session.press("Enter");
    expectRefused(session, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", "MDX.ENC");
  }
};

TEST_P(OtherUsersE2e, EncodingNeverWritesThroughAPlantedLink) {
  // The input is the user's own file, which leaves the output name as the only thing to refuse.
  writeMine("shared/MDX.DAT", kMine);
  plantLink("shared/MDX.ENC", (dir() / "private/secret").string());
  TmuxSession session(shared(), {}, {.runUnder = kAsUser});
  encodeToTheRefusal(session);
  session.press("Escape");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  expectSecretUntouched();
  // The link must not have been replaced or deleted either. In the 0777 run no sticky bit would
  // stop the user from doing so.
  EXPECT_TRUE(std::filesystem::is_symlink(shared() / "MDX.ENC"));
  EXPECT_EQ(readFile("shared/MDX.DAT"), kMine);
}

TEST_P(OtherUsersE2e, AFirstAddNeverGoesIntoAPlantedFile) {
  // The 0666 mode bits would let kUser write, so the refusal has to rest on the owner. The file
  // starts empty, so any byte in it at the end came from the program.
  plantFile("shared/MDX.DAT", "", 0666);
  TmuxSession session(shared(), {}, {.runUnder = kAsUser});
  reachMenu(session);
  addOneCardUpToTheDisk(session, {"Mine", "1111", "100", "5", "1/99", "Box 1", "Town", "555-0101"});
  expectRefused(session, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", "MDX.DAT");
  session.press("Escape");
  // Backing out of an add with a card typed in asks for confirmation, which the encoding and
  // deletion tests don't meet.
  ASSERT_TRUE(session.waitForText("Go back anyway (Y/N)?")) << session.picture();
  session.type("Y");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(readFile("shared/MDX.DAT"), "");
}

TEST_P(OtherUsersE2e, APlantedFifoAsThePrintoutNeitherHangsNorReceivesTheReport) {
  writeMine("shared/MDX.DAT", kMine);
  // Nothing ever opens this FIFO for reading. A plain blocking open for writing would wait
  // forever, and the wait for DEVICE NOT READY below would fail.
  ASSERT_EQ(::mkfifo((shared() / "print.txt").c_str(), 0666), 0);
  own("shared/print.txt", kOther);
  TmuxSession session(shared(), {{"TALVERON_LPT2", (shared() / "print.txt").string()}},
                      {.runUnder = kAsUser});
  reachMenu(session);
  session.type("1");
  ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter", 12)) << session.picture();
  session.type("p");
  ASSERT_TRUE(session.waitForText("Use Printer Number [ 1 - 3 ]:", 12)) << session.picture();
  // Picks the printer whose path was set through TALVERON_LPT2 above; the two numbers have to
  // agree.
  enter(session, "2");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Turn on printer and press ENTER", 12)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("DEVICE NOT READY. FIX AND PRESS ENTER.")) << session.picture();
  session.press("Escape");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

TEST_P(OtherUsersE2e, ADeletionNeverReadsOrRemovesThroughAPlantedLink) {
  writeMine("private/MDX.DAT", kMine);
  // kUser can read the target and it holds a matching "Mine" record. Following the link would
  // therefore bring up the delete prompt instead of the refusal expected right after the name.
  plantLink("shared/MDX.DAT", (dir() / "private/MDX.DAT").string());
  TmuxSession session(shared(), {}, {.runUnder = kAsUser});
  reachMenu(session);
  session.type("6");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Mine");
  expectRefused(session, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", "MDX.DAT");
  session.press("Escape");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(readFile("private/MDX.DAT"), kMine);
}

TEST_P(OtherUsersE2e, AsRootALinkOfAnotherUserIsRefusedToo) {
  writeFile("shared/MDX.DAT", kMine);
  plantLink("shared/MDX.ENC", (dir() / "private/secret").string());
  // No runUnder here, so the program keeps root's id and file permissions would not stop it from
  // writing through the link.
  TmuxSession session(shared());
  encodeToTheRefusal(session);
  expectSecretUntouched();
}

// While the deletion pass asks about a card, its new file is already being written: another
// process sees it 0600 and the user's, whatever the old file's mode.
TEST_P(OtherUsersE2e, TheNewFileIsTheUsersAlone0600WhileItIsWritten) {
  // Two identical records give two prompts: Y drops the first, N keeps the second, and exactly one
  // kMine remains. The first prompt also holds the pass open while the directory is inspected.
  writeMine("shared/MDX.DAT", kMine + kMine);
  ::chmod((shared() / "MDX.DAT").c_str(), 0644);
  TmuxSession session(shared(), {}, {.runUnder = kAsUser});
  reachMenu(session);
  session.type("6");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Mine");
  ASSERT_TRUE(session.waitForText("Delete this record Y/N:")) << session.picture();
  int temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shared())) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 is a prefix test: "MDX.DAT" itself gives npos and is skipped.
    if (name.rfind("MDX.DAT.new-", 0) != 0) continue;
    ++temporaries;
    struct stat status {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
    // The mask drops the file type bits: 0100600 & 07777 is 0600.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, kUser);
  }
  // Without this count the loop would pass even if it had found no new file to check.
  EXPECT_EQ(temporaries, 1);
  enter(session, "Y");
  ASSERT_TRUE(session.waitForText("Delete this record Y/N:")) << session.picture();
  enter(session, "N");
  ASSERT_TRUE(session.waitForText("Press ENTER to continue")) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  struct stat after {};
  ASSERT_EQ(::stat((shared() / "MDX.DAT").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0644u);  // the old file's mode comes back with the rename
  EXPECT_EQ(readFile("shared/MDX.DAT"), kMine);
}

INSTANTIATE_TEST_SUITE_P(SharedDirectories, OtherUsersE2e, ::testing::Values(01777, 0777),
                         [](const ::testing::TestParamInfo<mode_t>& param) {
                           // Any value other than 01777 is named Open0777, so a third mode needs
                           // its own name here: test names in a suite must be unique.
                           return param.param == 01777 ? std::string("Sticky1777")
                                                       : std::string("Open0777");
                         });

}  // namespace
}  // namespace talveron::e2e
