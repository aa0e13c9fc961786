// Another user of the machine, who can shape the path to the data directory: their directories
// (0755 or 0777, in a 1777 one or in their home), their links on the way and at MDX.DAT, their hard
// links to the victim's or to root's files, and root running in a user's own directory. Every
// row is a report of a way in; each must leave every file of the tree as it was (nothing of the
// victim's reaches anyone, nothing outside the data path is created or changed), and the message
// (the bottom row, or the command's line) says why. The victim and the other user are real user
// ids (setpriv); without root the test is skipped.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kVictim = 61001;
constexpr uid_t kOther = 61002;
const std::string kAsVictim = "setpriv --reuid=61001 --regid=61001 --clear-groups";
const std::string kAsOther = "setpriv --reuid=61002 --regid=61002 --clear-groups";
const char* const kHardLinks = "/proc/sys/fs/protected_hardlinks";

// The victim's card, in the file an import reads and typed at the screens' add.
const std::string kAccount = "4111222233334444";
const std::string kCsv =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n"
    "Victim Bank," +
    kAccount + ",12/99,Box 9,Town,555-0199,500,0\r\n";
const std::string kMine = "\"Mine\",\"1\",\"1/99\",\"Box 1\",\"Town\",\"555-0101\",100,5\r\n";

enum class Door { kImport, kAdd, kDelete };

struct Ran {
  int status = -1;
  std::string err;
};

// Every entry below a directory, with what makes it what it is.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    // The session's own files, and what a command's run leaves for the test to read.
    if (name.front() == '.') continue;
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    std::ostringstream what;
    what << status.st_uid << " " << std::oct << status.st_mode << std::dec << " " << status.st_nlink
         << " ";
    if (entry.is_symlink()) {
      what << "-> " << std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      what << in.rdbuf();
    }
    tree[name] = what.str();
  }
  return tree;
}

// fs.protected_hardlinks off while a hard link is planted, as it was afterwards.
class HardLinksUnprotected {
 public:
  HardLinksUnprotected() {
    std::ifstream(kHardLinks) >> before_;
    std::ofstream(kHardLinks) << "0\n";
    std::string now;
    std::ifstream(kHardLinks) >> now;
    off_ = now == "0";
  }
  HardLinksUnprotected(const HardLinksUnprotected&) = delete;
  HardLinksUnprotected& operator=(const HardLinksUnprotected&) = delete;
  ~HardLinksUnprotected() {
    if (!before_.empty()) std::ofstream(kHardLinks) << before_ << "\n";
  }
  bool off() const { return off_; }

 private:
  std::string before_;
  bool off_ = false;
};

class OtherUsersPathE2e : public E2eTest {
 public:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "two user accounts need root to set up";
    ::chmod(dir().c_str(), 0755);
  }
  // The victim's home, the other user's, a directory like /tmp and a file of root's.
  void makeTree() {
    directory("home", kRoot, 0755);
    directory("home/victim", kVictim, 0755);
    directory("home/victim/.ssh", kVictim, 0700);
    // A file of the victim's that a deletion of "Mine" would rewrite if it were the data file.
    file("home/victim/.ssh/authorized_keys", kVictim, 0600, kMine + "ssh-ed25519 AAAA victim\n");
    file("home/victim/secret", kVictim, 0600, "SECRET\n");
    file("home/victim/cards.csv", kVictim, 0600, kCsv);
    directory("home/other", kOther, 0755);
    directory("tmp", kRoot, 01777);
    file("rootfile", kRoot, 0644, "ROOT\n");
  }
  void clearTree() {
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      if (entry.path().filename().string().front() != '.') std::filesystem::remove_all(entry);
    }
  }
  void own(const std::string& name, uid_t owner) {
    ASSERT_EQ(::lchown(path(name).c_str(), owner, owner), 0) << name;
  }
  void directory(const std::string& name, uid_t owner, mode_t mode) {
    std::filesystem::create_directory(dir() / name);
    own(name, owner);
    ::chmod(path(name).c_str(), mode);
  }
  void file(const std::string& name, uid_t owner, mode_t mode, const std::string& bytes = "") {
    writeFile(name, bytes);
    own(name, owner);
    ::chmod(path(name).c_str(), mode);
  }
  void link(const std::string& target, const std::string& name, uid_t owner) {
    std::filesystem::create_symlink(target, dir() / name);
    own(name, owner);
  }
  // The other user makes the hard link themselves, as the kernel lets them with its protection
  // off; false when it cannot be switched off here.
  bool hardLinkAsOther(const std::string& existing, const std::string& name) {
    const HardLinksUnprotected unprotected;
    if (!unprotected.off()) return false;
    const std::string command =
        kAsOther + " ln '" + path(existing) + "' '" + path(name) + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }

  // The import of the victim's cards, by the victim (or root).
  Ran import(const std::string& dataPath, bool asRoot) {
    const std::string command = "cd '" + dir().string() + "' && " + (asRoot ? "" : kAsVictim) +
                                " '" + TALVERON_BINARY + "' import --format csv '" +
                                path("home/victim/cards.csv") + "' --data '" + path(dataPath) +
                                "' >.out 2>.err";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(".err")};
  }

  // The screens, started in the test's directory, the data path typed relative to it.
  void throughTheScreens(const std::string& dataPath, Door door, bool asRoot,
                         const std::string& why) {
    TmuxSession session(dir(), {}, {.runUnder = asRoot ? "" : kAsVictim});
    reachMenu(session, dataPath);
    if (door == Door::kAdd) {
      addOneCardUpToTheDisk(
          session, {"Victim Bank", kAccount, "500", "0", "12/99", "Box 9", "Town", "555-0199"});
    } else {
      session.type("6");
      ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
      enter(session, "Mine");
      // A file that may be read is read: the refusal comes with its rewrite.
      for (int tries = 0; tries < 100; ++tries) {
        if (session.waitForText("DISK WRITE PROTECTED", 0, std::chrono::milliseconds(50))) break;
        if (session.waitForText("Delete this record Y/N:", 21, std::chrono::milliseconds(50))) {
          enter(session, "Y");
          break;
        }
      }
    }
    ASSERT_TRUE(session.waitForText("DISK WRITE PROTECTED. CHANGE AND PRESS ENTER."))
        << session.picture();
    EXPECT_TRUE(session.waitForText(why)) << session.picture();
    session.press("Escape");
    if (door == Door::kAdd) {
      ASSERT_TRUE(session.waitForText("Go back anyway (Y/N)?")) << session.picture();
      session.type("Y");
    }
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  }
};

TEST_F(OtherUsersPathE2e, NoWayInThroughThePathReachesTheVictimsFiles) {
  const struct {
    const char* what;
    std::function<bool(OtherUsersPathE2e&)> plant;  // false: cannot be set up here
    const char* dataPath;
    Door door;
    bool asRoot;
    std::string why;
  } rows[] = {
      {"their 0755 directory in a 1777 one, their 0666 MDX.DAT: an import",
       [](OtherUsersPathE2e& t) {
         t.directory("tmp/theirs", kOther, 0755);
         t.file("tmp/theirs/MDX.DAT", kOther, 0666);
         return true;
       },
       "tmp/theirs/", Door::kImport, false, "MDX.DAT belongs to another user"},
      {"their 0777 directory in a 1777 one, their 0666 MDX.DAT: the screens' add",
       [](OtherUsersPathE2e& t) {
         t.directory("tmp/theirs", kOther, 0777);
         t.file("tmp/theirs/MDX.DAT", kOther, 0666);
         return true;
       },
       "tmp/theirs/", Door::kAdd, false, "MDX.DAT belongs to another user"},
      {"their 0755 home, their link to the victim's .ssh file: a deletion",
       [](OtherUsersPathE2e& t) {
         t.link(t.path("home/victim/.ssh/authorized_keys"), "home/other/MDX.DAT", kOther);
         return true;
       },
       "home/other/", Door::kDelete, false, "MDX.DAT belongs to another user"},
      {"their 0777 home, their 0666 MDX.DAT: a deletion",
       [](OtherUsersPathE2e& t) {
         ::chmod(t.path("home/other").c_str(), 0777);
         t.file("home/other/MDX.DAT", kOther, 0666, kMine);
         return true;
       },
       "home/other/", Door::kDelete, false, "MDX.DAT belongs to another user"},
      {"the victim's 0700 directory in a 0777 one, swapped for their link: an import",
       [](OtherUsersPathE2e& t) {
         t.directory("open", kOther, 0777);
         t.link(t.path("home/victim/.ssh"), "open/cards", kOther);
         return true;
       },
       "open/cards/", Door::kImport, false, "a link of another user on the path: "},
      {"their hard link to the victim's private file in a 1777 directory: an import",
       [](OtherUsersPathE2e& t) { return t.hardLinkAsOther("home/victim/secret", "tmp/MDX.DAT"); },
       "tmp/", Door::kImport, false, "MDX.DAT has other links"},
      {"their hard link to a file of root's in a 1777 directory: an import as root",
       [](OtherUsersPathE2e& t) { return t.hardLinkAsOther("rootfile", "tmp/MDX.DAT"); }, "tmp/",
       Door::kImport, true, "MDX.DAT has other links"},
      {"root in the user's 0700 directory, the user's dangling link: an import as root",
       [](OtherUsersPathE2e& t) {
         t.directory("home/victim/cards", kVictim, 0700);
         t.link(t.path("made"), "home/victim/cards/MDX.DAT", kVictim);
         return true;
       },
       "home/victim/cards/", Door::kImport, true,
       "MDX.DAT belongs to user 61001: run the program as that user"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    clearTree();
    makeTree();
    if (!row.plant(*this)) {
      std::cout << "not tried here (fs.protected_hardlinks cannot be switched off): " << row.what
                << "\n";
      continue;
    }
    const auto before = treeOf(dir());
    std::string why = row.why;
    if (why.ends_with("on the path: ")) why += path("open/cards");
    if (row.door == Door::kImport) {
      const Ran ran = import(row.dataPath, row.asRoot);
      EXPECT_EQ(ran.status, 1) << ran.err;
      EXPECT_EQ(ran.err, "talveron: cannot open " + path(row.dataPath) + "MDX.DAT: " + why + "\n");
    } else {
      throughTheScreens(row.dataPath, row.door, row.asRoot, why);
    }
    const auto after = treeOf(dir());
    EXPECT_EQ(after, before);
    for (const auto& [name, what] : after) {
      if (name != "home/victim/cards.csv") {
        EXPECT_EQ(what.find(kAccount), std::string::npos) << name << " holds the victim's card";
      }
    }
  }
}

}  // namespace
}  // namespace talveron::e2e
