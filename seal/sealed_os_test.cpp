#include "seal/sealed_os.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/files.h"
#include "io/trusted_path.h"
#include "tests/support/harness.h"

namespace talveron {
namespace {

using testing::Harness;

std::string readAll(InputFile& file) {
  std::string out;
  for (int b = file.get(); b >= 0; b = file.get()) out += static_cast<char>(b);
  return out;
}

// A data directory whose data file lives in memory, held with `initial` (nothing: missing), and
// a menu choice on that seam.
struct InMemory {
  explicit InMemory(std::optional<std::string> initial) {
    std::optional<SecretBytes> bytes;
    if (initial) bytes.emplace(initial->data(), initial->size());
    files.hold(h.path("MDX.DAT"), std::move(bytes));
  }
  std::string data() const {
    const SecretBytes* bytes = files.data();
    return bytes == nullptr ? "(missing)" : std::string(bytes->view());
  }

  Harness h;
  SealedOs files{h.os};
  MenuChoice choice{files, h.app.recovery};
};

TEST(SealedOs, PassesEverythingThroughUntilAFileIsKeptInMemory) {
  Harness h;
  auto file = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
  file->write("card\r\n");
  file->close();
  EXPECT_EQ(h.readFile("MDX.DAT"), "card\r\n");
}

TEST(SealedOs, ARewriteOfTheDataFileHappensInMemoryAndLeavesNothingOnTheDisk) {
  InMemory m("old card\r\n");
  m.h.writeFile("MDX.AGE", "sealed");
  MenuChoice& choice = m.choice;
  std::vector<std::vector<std::string>> seen;
  const bool done = rewriteFile(choice, m.h.path("MDX.DAT"), [&](Rewrite& rewrite) {
    const std::unique_ptr<InputFile> old = InputFile::open(choice, m.h.path("MDX.DAT"));
    rewrite.write(readAll(*old) + "new card\r\n");
    seen.push_back(m.h.namesOnDisk());
    return true;
  });
  ASSERT_TRUE(done);
  EXPECT_EQ(m.data(), "old card\r\nnew card\r\n");
  EXPECT_TRUE(m.files.changed());
  // While the rewrite ran and after it, the disk held only what was there before.
  seen.push_back(m.h.namesOnDisk());
  for (const auto& names : seen) EXPECT_EQ(names, std::vector<std::string>{"MDX.AGE"});
  // Through the seam the directory shows the data file beside what the disk holds.
  std::vector<std::string> listed;
  ASSERT_EQ(m.files.listDirectoryAt(kWorkingDirectory, m.h.dir(), &listed), 0);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"MDX.AGE", "MDX.DAT"}));
}

TEST(SealedOs, AnAppendCreatesAMissingDataFileInMemoryAsTheUsersOwn) {
  InMemory m(std::nullopt);
  // A directory others may write: the trust rules still take the file for the user's.
  std::filesystem::permissions(m.h.dir(), std::filesystem::perms::all);
  auto file = AppendFile::open(m.choice, m.h.path("MDX.DAT"));
  file->write("first\r\n");
  file->close();
  EXPECT_EQ(m.data(), "first\r\n");
  EXPECT_TRUE(m.files.changed());
  EXPECT_TRUE(m.h.namesOnDisk().empty());
  struct stat status {};
  ASSERT_EQ(m.files.lstat(m.h.path("MDX.DAT"), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_uid, m.files.effectiveUser());
  EXPECT_EQ(status.st_size, 7);
}

TEST(SealedOs, HoldsTheDataFileAndItsTemporariesByTheirExactNames) {
  InMemory m("a\r\n");
  // The same file under other spellings of its directory.
  for (const std::string& name : {m.h.path("MDX.DAT"), m.h.dir() + ".//MDX.DAT"}) {
    EXPECT_EQ(readAll(*InputFile::open(m.choice, name)), "a\r\n") << name;
  }
  EXPECT_FALSE(m.files.changed());  // reading changes nothing
  // A rewrite's temporary lives in memory; names that only begin like the data file's are files
  // of the disk (a printout mapped to MDX.DAT.prn among them).
  const struct {
    const char* name;
    bool inMemory;
  } cases[] = {{"MDX.DAT.new-12-3", true}, {"MDX.DAT.prn", false}, {"MDX.DATX", false},
               {"MDX.DAT.new-1-x", false}, {"MDX.DAT.new", false}, {"MDX.ENC", false}};
  for (const auto& c : cases) {
    const int fd = m.files.open(m.h.path(c.name), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << c.name;
    m.files.close(fd);
    EXPECT_EQ(m.h.exists(c.name), !c.inMemory) << c.name;
  }
  m.files.release();
  EXPECT_EQ(m.data(), "(missing)");  // nothing plain is kept once released
  EXPECT_FALSE(m.files.holding());
}

// The data directory held open by descriptor, as the trust rule's walk holds it.
class HeldDirectory {
 public:
  explicit HeldDirectory(const std::string& path)
      : at_{::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), path} {}
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  ~HeldDirectory() { ::close(at_.fd); }
  const DirectoryAt& at() const { return at_; }

 private:
  DirectoryAt at_;
};

TEST(SealedOs, NothingMovesBetweenMemoryAndTheDisk) {
  InMemory m("plain\r\n");
  m.h.writeFile("elsewhere", "x");
  struct stat status {};
  ASSERT_EQ(m.files.stat(m.h.path("MDX.DAT"), &status), 0);
  const HeldDirectory directory(m.h.dir());
  errno = 0;
  EXPECT_EQ(m.files.renameAt(directory.at(), "MDX.DAT", "elsewhere"), -1);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(m.files.renameAt(directory.at(), "elsewhere", "MDX.DAT"), -1);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(m.data(), "plain\r\n");
  EXPECT_EQ(m.h.readFile("elsewhere"), "x");
}

// A name in the data directory held open is the same file in memory as its path: the data file
// and a temporary of it, looked at, opened, renamed and removed through the descriptor, never
// reach the disk; any other name there is the disk's.
TEST(SealedOs, NamesInTheDataDirectoryHeldOpenAreThoseInMemory) {
  InMemory m("a\r\n");
  const HeldDirectory directory(m.h.dir());
  Os& os = m.files;
  struct stat status {};
  ASSERT_EQ(os.lstatAt(directory.at(), "MDX.DAT", &status), 0);
  EXPECT_EQ(status.st_size, 3);
  const int temp = os.openAt(directory.at(), "MDX.DAT.new-7-1", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(temp, 0);
  EXPECT_EQ(os.write(temp, "b\r\n", 3), 3);
  EXPECT_EQ(os.close(temp), 0);
  EXPECT_EQ(os.renameAt(directory.at(), "MDX.DAT.new-7-1", "MDX.DAT"), 0);
  EXPECT_EQ(m.data(), "b\r\n");
  EXPECT_TRUE(m.h.namesOnDisk().empty());
  std::vector<std::string> listed;
  ASSERT_EQ(os.listDirectoryAt(directory.at(), ".", &listed), 0);
  EXPECT_EQ(listed, std::vector<std::string>{"MDX.DAT"});
  const int other = os.openAt(directory.at(), "MDX.ENC", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(other, 0);
  os.close(other);
  EXPECT_TRUE(m.h.exists("MDX.ENC"));
  EXPECT_EQ(os.unlinkAt(directory.at(), "MDX.DAT"), 0);
  EXPECT_EQ(m.data(), "(missing)");
}

TEST(SealedOs, DescriptorsInMemoryKeepTheRulesOfTheirOpenFlags) {
  InMemory m("0123456789");
  Os& os = m.files;
  const std::string path = m.h.path("MDX.DAT");
  const int reading = os.open(path, O_RDONLY, 0);
  ASSERT_GE(reading, 0);
  char buffer[4];
  EXPECT_EQ(os.write(reading, "x", 1), -1);
  EXPECT_EQ(os.pread(reading, buffer, sizeof buffer, 8), 2);
  EXPECT_EQ(os.read(reading, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(os.close(reading), 0);
  EXPECT_EQ(os.open(path, O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(os.open(path, O_RDONLY | O_DIRECTORY, 0), -1);
  EXPECT_EQ(errno, ENOTDIR);
  const int writing = os.open(path, O_RDWR, 0);
  ASSERT_GE(writing, 0);
  EXPECT_EQ(os.pwrite(writing, "ab", 2, 12), 2);  // past the end: the gap reads as zeros
  EXPECT_EQ(os.ftruncate(writing, 13), 0);
  EXPECT_EQ(os.close(writing), 0);
  EXPECT_EQ(m.data(), std::string("0123456789\0\0a", 13));
  EXPECT_EQ(os.unlinkAt(kWorkingDirectory, path), 0);
  EXPECT_EQ(m.data(), "(missing)");
  EXPECT_TRUE(m.files.changed());
}

}  // namespace
}  // namespace talveron
