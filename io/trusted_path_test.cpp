/*
 * Exercises the trust rule at three levels: the bare decisions on made-up statuses, the walk over
 * real directories, and whole rewrites, deletions and opens. Tree and SharedDirectory set the
 * scene with direct system calls, then hand the names to the code under test through the harness's
 * os, which has been told which user it runs as. Giving files away needs a process that is really
 * root, so the tests that depend on ownership skip themselves otherwise. Refusals are checked by
 * their code or reason, and afterwards the directories are read again to show that nothing outside
 * the checked one was touched.
 */
#include "io/trusted_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "io/files.h"
#include "recovery/device_error.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;

// The ids are bare numbers and need no accounts on the system. The refusal texts below spell out
// 1000, so a change of kUser has to be made there too.
constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;

// Fields other than owner, mode and link count stay zero. The mode must carry the file type as
// well (S_IFDIR, S_IFREG or S_IFLNK), as a real lstat would give it.
struct stat statusOf(uid_t owner, mode_t mode, nlink_t links = 1) {
  struct stat status {};
  status.st_uid = owner;
  status.st_mode = mode;
  status.st_nlink = links;
  return status;
}

// Ownership and write permission are separate conditions. For root, 0711 of another user fails
// although no one but its owner may write it; 0775 of the user's own fails for the group's write
// bit alone. The sticky bit outweighs both, so another user's 01777 passes.
TEST(TrustRule, ADirectoryOnTheWayIsSafeWhenOnlyTheUserOrRootMayWriteItOrItIsSticky) {
  const struct {
    uid_t owner;
    mode_t mode;
    uid_t user;
    bool safe;
  } cases[] = {
      {kUser, 0755, kUser, true},   {kRoot, 0755, kUser, true},   {kOther, 0755, kUser, false},
      {kUser, 0775, kUser, false},  {kRoot, 0757, kUser, false},  {kRoot, 01777, kUser, true},
      {kOther, 01777, kUser, true}, {kOther, 0711, kRoot, false}, {kRoot, 0700, kRoot, true},
  };
  // The stream is set back to std::dec after the mode, as std::oct would otherwise stay in force
  // and print the user's id in octal.
  for (const auto& c : cases) {
    EXPECT_EQ(safeOnTheWay(statusOf(c.owner, S_IFDIR | c.mode), c.user), c.safe)
        << "owner " << c.owner << " mode " << std::oct << c.mode << std::dec << " user " << c.user;
  }
}

// The rule on one name: the directory it is in (owner, mode, what is above it), the name (a file
// or a link, its owner, its links), who runs the program and what for.
TEST(TrustRule, ANameIsUsedOrRefusedWithItsReason) {
  // Here belowSafe stands in for the walk: it says whether the directories above are safe, which
  // privateTo leaves aside. An empty refusal means the name may be used.
  const struct {
    uid_t directoryOwner;
    mode_t directoryMode;
    bool belowSafe;
    mode_t entryType;
    uid_t entryOwner;
    nlink_t links;
    uid_t user;
    Purpose purpose;
    const char* refusal;
  } cases[] = {
      // A private data directory below safe directories: the user's own arrangement.
      {kUser, 0700, true, S_IFREG, kOther, 2, kUser, Purpose::kWriting, ""},
      {kUser, 0755, true, S_IFLNK, kOther, 1, kUser, Purpose::kReading, ""},
      {kRoot, 0700, true, S_IFREG, kUser, 1, kRoot, Purpose::kWriting, ""},
      // The same directory below one that is not safe is shared.
      {kUser, 0700, false, S_IFREG, kOther, 1, kUser, Purpose::kWriting,
       "MDX.DAT belongs to another user"},
      {kUser, 0700, false, S_IFREG, kUser, 2, kUser, Purpose::kWriting, "MDX.DAT has other links"},
      {kUser, 0700, false, S_IFREG, kUser, 2, kUser, Purpose::kReading, ""},
      {kUser, 0700, false, S_IFREG, kUser, 1, kUser, Purpose::kWriting, ""},
      // Another user's directory, whoever may write it.
      {kOther, 0755, true, S_IFREG, kOther, 1, kUser, Purpose::kWriting,
       "MDX.DAT belongs to another user"},
      {kOther, 0777, true, S_IFREG, kOther, 1, kUser, Purpose::kWriting,
       "MDX.DAT belongs to another user"},
      {kOther, 0777, true, S_IFREG, kOther, 1, kUser, Purpose::kReading, ""},
      {kOther, 0755, true, S_IFLNK, kOther, 1, kUser, Purpose::kReading,
       "MDX.DAT belongs to another user"},
      {kOther, 0777, true, S_IFREG, kUser, 1, kUser, Purpose::kWriting, ""},
      // A directory of the user's that others may write, the group included.
      {kUser, 0770, true, S_IFREG, kOther, 1, kUser, Purpose::kWriting,
       "MDX.DAT belongs to another user"},
      {kUser, 0777, true, S_IFLNK, kOther, 1, kUser, Purpose::kWriting,
       "MDX.DAT belongs to another user"},
      // The system's temporary directory: root's names count as the directory's own.
      {kRoot, 01777, true, S_IFREG, kRoot, 1, kUser, Purpose::kWriting, ""},
      {kRoot, 01777, true, S_IFLNK, kRoot, 1, kUser, Purpose::kReading, ""},
      {kRoot, 01777, true, S_IFREG, kRoot, 2, kUser, Purpose::kWriting, "MDX.DAT has other links"},
      {kRoot, 01777, true, S_IFREG, kUser, 3, kUser, Purpose::kWriting, "MDX.DAT has other links"},
      {kRoot, 01777, true, S_IFLNK, kUser, 1, kUser, Purpose::kWriting, ""},
      {kRoot, 01777, true, S_IFLNK, kOther, 1, kUser, Purpose::kReading,
       "MDX.DAT belongs to another user"},
      {kRoot, 01777, true, S_IFREG, kUser, 1, kRoot, Purpose::kWriting,
       "MDX.DAT belongs to another user"},
      // Root in a user's directory: refused that user's names, and told whose they are.
      {kUser, 0700, true, S_IFLNK, kUser, 1, kRoot, Purpose::kWriting,
       "MDX.DAT belongs to user 1000: run the program as that user"},
      {kUser, 0700, true, S_IFREG, kUser, 1, kRoot, Purpose::kWriting,
       "MDX.DAT belongs to user 1000: run the program as that user"},
      {kUser, 0700, true, S_IFREG, kUser, 1, kRoot, Purpose::kReading, ""},
      {kUser, 0700, true, S_IFREG, kRoot, 1, kRoot, Purpose::kWriting, ""},
      {kUser, 0700, true, S_IFREG, kRoot, 2, kRoot, Purpose::kWriting, "MDX.DAT has other links"},
  };
  for (const auto& c : cases) {
    const struct stat directory = statusOf(c.directoryOwner, S_IFDIR | c.directoryMode);
    // Both halves are needed. The user's own 0700 directory satisfies privateTo, yet with
    // belowSafe false it counts as shared, so a second link to MDX.DAT is refused there for
    // writing.
    const bool isPrivate = c.belowSafe && privateTo(directory, c.user);
    // Entries get the same 0644 bits throughout, so the verdicts differ only by type, owner,
    // links, directory, user and purpose.
    EXPECT_EQ(refusalOf("MDX.DAT", statusOf(c.entryOwner, c.entryType | 0644, c.links),
                        c.directoryOwner, isPrivate, c.user, c.purpose),
              c.refusal)
        << "directory " << c.directoryOwner << " " << std::oct << c.directoryMode << std::dec
        << (c.belowSafe ? "" : " below an unsafe one") << ", entry of " << c.entryOwner << " with "
        << c.links << " links, user " << c.user;
  }
}

// Directories and names as root sets them up in a test directory of its own (root's, 0700: a
// safe directory on the way), for a program that takes itself for `user`.
struct Tree {
  // Only the harness's os takes on the identity. The process itself stays root, which the lchown
  // calls below depend on.
  explicit Tree(uid_t user) { h.os.runAs(user); }
  // lchown changes a symbolic link itself, where chown would give away the file it leads to. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void own(const std::string& name, uid_t owner) {
    ASSERT_EQ(::lchown(h.path(name).c_str(), owner, owner), 0) << name;
  }
  // The mode is set by chmod because the one given at creation is cut by the umask: with 022, a
  // wanted 0777 would come out as 0755 and turn an unsafe directory into a safe one. Only one
  // level is made, so parents have to be set up first.
  void directory(const std::string& name, uid_t owner, mode_t mode) {
    std::filesystem::create_directory(h.path(name));
    own(name, owner);
    ASSERT_EQ(::chmod(h.path(name).c_str(), mode), 0);
  }
  // The content is the same whoever the owner is. With 0666 the permission bits let everyone
  // write, so a refusal comes from the owner or the links.
  void file(const std::string& name, uid_t owner) {
    h.writeFile(name, "THEIRS\r\n");
    own(name, owner);
    ASSERT_EQ(::chmod(h.path(name).c_str(), 0666), 0);
  }
  // The target is stored as given and need not exist. A relative one is read from the directory
  // the link is in, not from the working directory.
  void link(const std::string& target, const std::string& name, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), h.path(name).c_str()), 0) << name;
    own(name, owner);
  }
  // Both names share one inode, so each then shows two links and the same owner; a later change of
  // owner through one name shows through the other.
  void hardLink(const std::string& existing, const std::string& name) {
    ASSERT_EQ(::link(h.path(existing).c_str(), h.path(name).c_str()), 0) << name;
  }
  // "" when the name may be used for `purpose`, otherwise the refusal's hint.
  std::string verdict(const std::string& name, Purpose purpose) {
    // Only the look is made and no file is opened; the resolved file is dropped at once, and its
    // directory descriptor with it. A device error of another code fails the test here, though its
    // reason is still returned for comparison.
    try {
      resolveTrusted(h.os, name, purpose);
      return "";
    } catch (const DeviceError& error) {
      EXPECT_EQ(error.code, kPermissionDenied) << name;
      return error.reason;
    }
  }

  Harness h;
};

TEST(PathRule, EveryDirectoryFromTheRootDecides) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  // Names in the table are relative to the tree's own directory, and setUp builds from an empty
  // one, parents before children.
  const struct {
    const char* what;
    std::function<void(Tree&)> setUp;
    uid_t user;
    const char* name;
    Purpose purpose;
    const char* refusal;  // "" for a name that is used; a link's hint names its path after "on"
  } cases[] = {
      {"a file of theirs in their 0755 directory",
       [](Tree& t) {
         t.directory("theirs", kOther, 0755);
         t.file("theirs/MDX.DAT", kOther);
       },
       kUser, "theirs/MDX.DAT", Purpose::kWriting, "MDX.DAT belongs to another user"},
      {"a file of theirs in their 0777 directory",
       [](Tree& t) {
         t.directory("theirs", kOther, 0777);
         t.file("theirs/MDX.DAT", kOther);
       },
       kUser, "theirs/MDX.DAT", Purpose::kWriting, "MDX.DAT belongs to another user"},
      {"their directory in a 1777 one, their link to the user's file",
       [](Tree& t) {
         // Even reading is refused: the target is the user's own file, so following the link would
         // let another user choose which private file the program reads.
         t.directory("tmp", kRoot, 01777);
         t.directory("tmp/theirs", kOther, 0755);
         t.directory("mine", kUser, 0700);
         t.file("mine/secret", kUser);
         t.link(t.h.path("mine/secret"), "tmp/theirs/MDX.DAT", kOther);
       },
       kUser, "tmp/theirs/MDX.DAT", Purpose::kReading, "MDX.DAT belongs to another user"},
      {"the user's own file in their 0777 directory",
       [](Tree& t) {
         // The directory is shared, but a file that belongs to the user and has a single link
         // meets both conditions for writing.
         t.directory("theirs", kOther, 0777);
         t.file("theirs/MDX.DAT", kUser);
       },
       kUser, "theirs/MDX.DAT", Purpose::kWriting, ""},
      {"a hard link to the user's private file in a 1777 directory",
       [](Tree& t) {
         // The inode belongs to the user, so the owner check alone would let the write through to
         // mine/secret. The link count of 2 is what refuses it.
         t.directory("tmp", kRoot, 01777);
         t.directory("mine", kUser, 0700);
         t.file("mine/secret", kUser);
         t.hardLink("mine/secret", "tmp/MDX.DAT");
       },
       kUser, "tmp/MDX.DAT", Purpose::kWriting, "MDX.DAT has other links"},
      {"a hard link to a file of root's in a 1777 directory",
       [](Tree& t) {
         // In root's directory a file of root's passes the owner check as well, so again only the
         // second link stands between the name and the file passwd.
         t.directory("tmp", kRoot, 01777);
         t.file("passwd", kRoot);
         t.hardLink("passwd", "tmp/MDX.AGE");
       },
       kUser, "tmp/MDX.AGE", Purpose::kWriting, "MDX.AGE has other links"},
      {"the user's 0700 directory in a 0777 one is shared",
       [](Tree& t) {
         // The inner directory's 0700 does not help: whoever may write the outer one, which is not
         // sticky, can rename the inner one away and put another in its place.
         t.directory("open", kOther, 0777);
         t.directory("open/mine", kUser, 0700);
         t.file("open/mine/MDX.DAT", kOther);
       },
       kUser, "open/mine/MDX.DAT", Purpose::kWriting, "MDX.DAT belongs to another user"},
      {"the user's 0700 directory below safe ones is private",
       [](Tree& t) {
         // Another owner and a second link would each refuse the file in a shared directory. Both
         // are present here to show that a private directory waives both.
         t.directory("mine", kUser, 0700);
         t.file("mine/MDX.DAT", kOther);
         t.hardLink("mine/MDX.DAT", "mine/copy");
       },
       kUser, "mine/MDX.DAT", Purpose::kWriting, ""},
      {"the user's directory swapped for their link",
       [](Tree& t) {
         // The link is in the middle of the path, so the walk stops before it looks for MDX.DAT,
         // which does not exist in decoy, and the hint names the link instead of the file.
         t.directory("open", kOther, 0777);
         t.directory("decoy", kOther, 0777);
         t.link(t.h.path("decoy"), "open/mine", kOther);
       },
       kUser, "open/mine/MDX.DAT", Purpose::kWriting,
       "a link of another user on the path: open/mine"},
      {"a link of the user's and one of root's on the way",
       [](Tree& t) {
         // Two links are followed in turn, viaRoot by an absolute target and viaUser by a relative
         // one. The walk ends in the private directory mine, where another user's file is
         // accepted.
         t.directory("mine", kUser, 0700);
         t.file("mine/MDX.DAT", kOther);
         t.link("mine", "viaUser", kUser);
         t.link(t.h.path("viaUser"), "viaRoot", kRoot);
       },
       kUser, "viaRoot/MDX.DAT", Purpose::kWriting, ""},
      {"a link of the user's on the way into a shared directory",
       [](Tree& t) {
         // The directory is judged by where the walk ends. The link is the user's own and may be
         // followed, but the file is then in a shared directory and belongs to someone else.
         t.directory("theirs", kOther, 0777);
         t.file("theirs/MDX.DAT", kOther);
         t.link("theirs", "mine", kUser);
       },
       kUser, "mine/MDX.DAT", Purpose::kWriting, "MDX.DAT belongs to another user"},
      {"root in the user's 0700 directory, the user's dangling link",
       [](Tree& t) {
         // A directory private to the user is shared from root's point of view. Followed for a
         // write that creates, this link would make root create a file at a place the user chose.
         t.directory("home", kUser, 0700);
         t.link(t.h.path("made"), "home/MDX.DAT", kUser);
       },
       kRoot, "home/MDX.DAT", Purpose::kWriting,
       "MDX.DAT belongs to user 1000: run the program as that user"},
      {"root in a directory of its own follows any link",
       [](Tree& t) {
         // The directory is private to root, so the owner of the link inside does not matter. The
         // target is missing, which is an accepted result and not an error.
         t.directory("rootdir", kRoot, 0700);
         t.link(t.h.path("made"), "rootdir/MDX.DAT", kUser);
       },
       kRoot, "rootdir/MDX.DAT", Purpose::kWriting, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t(c.user);
    c.setUp(t);
    std::string expected = c.refusal;
    const std::string onThePath = "on the path: ";
    // The table cannot know the harness's directory, so the part after "on the path: " is expanded
    // here: open/mine becomes its full path, as the walk reports it. Other refusals name only the
    // file and stay as they are.
    if (const size_t at = expected.find(onThePath); at != std::string::npos) {
      expected = expected.substr(0, at + onThePath.size()) +
                 t.h.path(expected.substr(at + onThePath.size()));
    }
    EXPECT_EQ(t.verdict(t.h.path(c.name), c.purpose), expected);
    // Looking at a dangling link must not create its target, whether the link is followed or
    // refused.
    EXPECT_FALSE(t.h.exists("made"));
  }
}

// A relative name is judged with the working directory's own directories up to /.
TEST(PathRule, ARelativeNameIsJudgedWithEveryDirectoryAboveTheWorkingDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  // The working directory belongs to the whole process, so it is put back at the end of each
  // round, before the tree is dropped and before other tests run.
  const std::filesystem::path before = std::filesystem::current_path();
  for (const bool openAbove : {false, true}) {
    SCOPED_TRACE(openAbove ? "below a 0777 directory" : "below safe directories");
    Tree t(kUser);
    // Only this directory differs between the rounds: root's 0755 is safe on the way, another
    // user's 0777 is not.
    t.directory("above", openAbove ? kOther : kRoot, openAbove ? 0777 : 0755);
    t.directory("above/mine", kUser, 0700);
    t.file("above/mine/MDX.DAT", kUser);
    // The second link makes the verdict tell the two cases apart. A private directory ignores it
    // and a shared one refuses the write, while the file's owner is the user in both.
    t.hardLink("above/mine/MDX.DAT", "above/mine/copy");
    std::filesystem::current_path(t.h.path("above/mine"));
    EXPECT_EQ(t.verdict("MDX.DAT", Purpose::kWriting), openAbove ? "MDX.DAT has other links" : "");
    // The detour through ".." and "." comes back to the same directory, so it must get the same
    // verdict, and the hint still gives only the last part of the name.
    EXPECT_EQ(t.verdict("../mine/./MDX.DAT", Purpose::kWriting),
              openAbove ? "MDX.DAT has other links" : "");
    std::filesystem::current_path(before);
  }
}

// The directory held open is the one written in: swapped for another user's link at any call of
// a rewrite, the user's private directory elsewhere never receives a byte, and the rewrite either
// refuses or puts its new file in the directory that was checked.
TEST(PathRule, ADirectorySwappedAtAnyCallIsNeverTheOneWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  // The private directory holds a file of the same name, so a call made by path after the swap
  // would find a target there and the damage would show.
  const auto setUp = [](Tree& t) {
    t.directory("open", kOther, 0777);
    t.directory("open/cards", kUser, 0700);
    t.h.writeFile("open/cards/MDX.DAT", "OLD\r\n");
    t.own("open/cards/MDX.DAT", kUser);
    t.directory("private", kUser, 0700);
    t.h.writeFile("private/MDX.DAT", "PRIVATE\r\n");
    t.own("private/MDX.DAT", kUser);
  };
  const auto rewrite = [](Tree& t) {
    // The key is typed in advance to answer the prompt of a refused rewrite, which then ends in
    // OperationAbandoned. Without it a refusal would have no answer waiting.
    t.h.terminal.type("\x1b");
    try {
      rewriteFile(t.h.app.choice(), t.h.path("open/cards/MDX.DAT"), [](Rewrite& r) {
        r.write("NEW\r\n");
        return true;
      });
    } catch (const OperationAbandoned&) {
    }
  };
  // An undisturbed run comes first: its trace gives the number of calls, and so the points at
  // which to swap. It has to succeed, or the loop would cover only part of a rewrite.
  Tree clean(kUser);
  setUp(clean);
  rewrite(clean);
  ASSERT_EQ(clean.h.readFile("open/cards/MDX.DAT"), "NEW\r\n");
  for (size_t call = 0; call < clean.h.os.trace().size(); ++call) {
    SCOPED_TRACE("swapped at call " + std::to_string(call) + " (" + clean.h.os.trace()[call] + " " +
                 clean.h.os.tracedPaths()[call] + ")");
    Tree t(kUser);
    setUp(t);
    // The rename keeps the checked directory alive under another name, so a descriptor already
    // open still leads to it, while the old path now leads through the planted link to private.
    t.h.os.whenCallAt(static_cast<int>(call), [&] {
      std::filesystem::rename(t.h.path("open/cards"), t.h.path("open/checked"));
      t.link(t.h.path("private"), "open/cards", kOther);
    });
    rewrite(t);
    EXPECT_EQ(t.h.readFile("private/MDX.DAT"), "PRIVATE\r\n");
    // One entry means MDX.DAT alone. A temporary file made in the wrong directory would be a
    // second one, even with the content of MDX.DAT unchanged.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.h.path("private")),
                            std::filesystem::directory_iterator()),
              1);
    // The checked directory is now called open/checked. Depending on the moment of the swap its
    // file is the old or the new one, but never a partly written mix.
    const std::string checked = t.h.readFile("open/checked/MDX.DAT");
    EXPECT_TRUE(checked == "OLD\r\n" || checked == "NEW\r\n") << checked;
  }
}

// A shared directory as root sees it: 1777 (or 0777), owned by root, with names planted by
// another user (made theirs with lchown) and the program taking itself for a third user.
class SharedDirectory : public ::testing::Test {
 protected:
  // The harness's own directory plays the shared one. The folder private and its secret are made
  // by the root process and never given away, so they belong to root. A skip here also skips the
  // test's body.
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
  // Gives 0 when the name may be used, otherwise the error's code. It also insists on the reason
  // for another owner, so it does not suit names refused for their links.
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
  // The target is judged again in its own directory: private/secret is root's file with one link
  // in root's directory, so writing is allowed, and the path given is the target's.
  EXPECT_EQ(resolveTrusted(h.os, h.path("MDX.DAT"), Purpose::kWriting).path,
            h.path("private/secret"));
  // This target is relative and is joined to the directory of the link, so it gives the same full
  // path as the absolute one above.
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
  // Together with private and the planted link this makes the three entries counted at the end; a
  // temporary file left behind would be a fourth.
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
  // A temporary name is the target's name, ".new-", the process id and a number. Numbers 1 and 2
  // are occupied, once by a link and once by a plain file, as the two could go wrong in different
  // ways.
  const std::string first = "MDX.ENC.new-" + std::to_string(::getpid()) + "-1";
  const std::string second = "MDX.ENC.new-" + std::to_string(::getpid()) + "-2";
  link(h.path("private/secret"), first, kOther);
  h.writeFile(second, "THEIRS");
  plant(second, kOther);
  // It has the same pattern as the planted names; that it belongs to the user is what allows its
  // removal.
  h.writeFile("MDX.ENC.new-1-1", "MY LEFTOVER");
  plant("MDX.ENC.new-1-1", kUser);
  EXPECT_TRUE(rewriteFile(h.app.choice(), h.path("MDX.ENC"), [](Rewrite& rewrite) {
    rewrite.write("NEW");
    return true;
  }));
  EXPECT_EQ(h.readFile("MDX.ENC"), "NEW");
  EXPECT_EQ(h.readFile("private/secret"), "PRIVATE\r\n");
  // The link itself is looked at. The check of the secret would also pass if the link had been
  // removed.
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
  // 06666 is 0666 with the set-user-id and set-group-id bits. The new file may keep 0666 but
  // neither of the two, as its content is new.
  ASSERT_EQ(::chmod(h.path("MDX.ENC").c_str(), 06666), 0);
  mode_t whileWritten = 0;
  EXPECT_TRUE(rewriteFile(h.app.choice(), h.path("MDX.ENC"), [&](Rewrite& rewrite) {
    rewrite.write("NEW");
    // The listing is made while the rewrite is still under way, when the temporary file is the
    // other entry. If none were found, whileWritten would stay 0 and the check for 0600 would
    // fail.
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
  // The mask 07777 keeps the special bits in the comparison; with 0777 a set-user-id bit carried
  // over would go unnoticed.
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(h.readFile("MDX.ENC"), "NEW");
}

TEST(OpeningAFile, APlantedFifoIsRefusedWithoutBlocking) {
  Harness h;
  ASSERT_EQ(::mkfifo(h.path("print.txt").c_str(), 0666), 0);
  for (const Purpose purpose : {Purpose::kReading, Purpose::kWriting}) {
    try {
      // Opening a FIFO for writing with no reader waits by default, so a lost O_NONBLOCK would
      // show as a test that hangs. The refusal must be a bad file name for both purposes.
      openTrusted(h.os, h.path("print.txt"), purpose, O_WRONLY | O_CREAT | O_APPEND, 0600);
      ADD_FAILURE() << "a FIFO was opened";
    } catch (const DeviceError& error) {
      EXPECT_EQ(error.code, kBadFileName);
    }
  }
}

// The file opened is the file that was looked at: another file that took the name between the
// look and the open is not opened in its place (the caller looks again).
TEST(OpeningAFile, AFileSwappedInAfterTheLookIsNotOpened) {
  Harness h;
  h.writeFile("MDX.DAT", "looked at");
  h.writeFile("other", "swapped in");
  // The result keeps the status of the file seen now and holds its directory open. openResolved
  // compares against that status later.
  const ResolvedFile looked = resolveTrusted(h.os, h.path("MDX.DAT"), Purpose::kWriting);
  ASSERT_TRUE(looked.exists);
  // The rename replaces the name in one step: MDX.DAT still exists and is a regular file, but it
  // is another inode.
  std::filesystem::rename(h.path("other"), h.path("MDX.DAT"));
  try {
    const int fd = openResolved(h.os, looked, O_RDWR, 0);
    ::close(fd);
    ADD_FAILURE() << "the file swapped in was opened";
  } catch (const DeviceError& error) {
    // EAGAIN sets this case apart from a real refusal: the name may be fine, but it has to be
    // resolved again.
    EXPECT_EQ(error.systemError, EAGAIN);
  }
  // Looked at again, it is the new file that opens.
  const int fd = openTrusted(h.os, h.path("MDX.DAT"), Purpose::kWriting, O_RDWR);
  char bytes[16] = {};
  // The count tells the files apart: "swapped in" has 10 bytes, "looked at" only 9.
  EXPECT_EQ(::read(fd, bytes, sizeof bytes), 10);
  ::close(fd);
}

}  // namespace
}  // namespace talveron
