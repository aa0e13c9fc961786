// A power cut right after an operation of the real program says it is done. The data directory
// is an XFS file system of its own on a loop device; the moment the program says done, the file
// system is shut down without flushing its log, so whatever it had not yet written to the disk is
// lost as in a power cut, and then it is mounted again. Only the files the operation promised may
// be there, with the bytes it promised: a file it deleted never comes back, and a card it wrote
// is never lost. Without root, or without xfsprogs, the test is skipped.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "cardfile/card_line.h"
#include "encoding/byte_map.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/sealed_bytes.h"

namespace talveron::e2e {
namespace {

using Files =
    std::map<std::string, std::string>;  // name and bytes (MDX.AGE: the bytes it opens to)

constexpr std::string_view kPassphrase = "kiwi banana";

std::string line(const std::string& name, const std::string& account) {
  return cardLine(CardRecord{name, account, "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

const std::string kOld = line("Alpha", "1111") + line("Beta", "2222");
const std::string kGamma = line("Gamma", "3333");

std::string encoded(std::string bytes, char shift) {
  for (char& c : bytes) {
    c = static_cast<char>(encodeByte(static_cast<uint8_t>(c), static_cast<uint8_t>(shift)));
  }
  return bytes;
}

std::string sealed(const std::string& plain) {
  return sealBytes(newSealKey(kPassphrase, 10), plain);
}

std::string shellWord(const std::string& text) {
  return "'" + text + "'";
}

// A tool of Debian's xfsprogs or util-linux, by its full path ("" when it is not installed); the
// system directories are looked in also when PATH leaves them out.
std::string tool(const std::string& name) {
  for (const char* directory : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    const std::string path = std::string(directory) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// The disk's mounts stay with this test process and the programs it starts: a mount namespace of
// their own, whose mounts never reach the rest of the machine and go with the process whatever
// happens to it. Where the system allows none, the mounts are made as they are (and removed in
// TearDown all the same).
void useOwnMounts() {
  static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  static_cast<void>(own);
}

// Where an operation runs: the directory of the session's own files, and the data path (the
// disk) as it is typed.
struct Place {
  std::filesystem::path work;
  std::string dataPath;
};

// An operation of the program, up to the moment it says it is done.
struct Operation {
  const char* name;
  Files before;
  void (*run)(const Place& place, std::unique_ptr<TmuxSession>& session);
  Files after;
};

void PrintTo(const Operation& operation, std::ostream* out) {
  *out << operation.name;
}

class PowerCutE2e : public E2eTest, public ::testing::WithParamInterface<Operation> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system of its own needs root";
    for (const char* name : {"mkfs.xfs", "xfs_io", "losetup", "mount", "umount"}) {
      if (tool(name).empty())
        GTEST_SKIP() << name << " is not installed (Debian's xfsprogs, mount)";
    }
    useOwnMounts();
    image_ = (dir() / ".disk").string();
    disk_ = (dir() / "disk").string();
    std::filesystem::create_directory(disk_);
    // 300 MiB, the smallest XFS there is, as a sparse file: it takes only what is written.
    std::ofstream{image_};
    std::filesystem::resize_file(image_, std::uintmax_t{300} << 20);
    ASSERT_TRUE(run(tool("mkfs.xfs") + " -f -q " + shellWord(image_))) << errors();
    if (!mount())
      GTEST_SKIP() << "an XFS file system on a loop device cannot be mounted here: " << errors();
  }
  void TearDown() override {
    session_.reset();
    if (mounted_ && !unmount()) run(tool("umount") + " -l " + shellWord(disk_));
  }

  // Runs a command of the disk's set-up with a time limit; its standard error is kept.
  bool run(const std::string& command, int seconds = 30) {
    const std::string limited = "timeout -k 5 " + std::to_string(seconds) + " " + command +
                                " >/dev/null 2>" + shellWord((dir() / ".errors").string());
    return std::system(limited.c_str()) == 0;
  }
  std::string errors() const { return readFile(".errors"); }

  bool mount() {
    mounted_ = run(tool("mount") + " -o loop " + shellWord(image_) + " " + shellWord(disk_));
    return mounted_;
  }
  // A program that is still ending may hold the disk a moment longer.
  bool unmount() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!run(tool("umount") + " " + shellWord(disk_))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    mounted_ = false;
    return true;
  }

  // The files the operation starts from, safely on the disk before it starts.
  void put(const Files& files) {
    for (const auto& [name, bytes] : files) {
      std::ofstream(std::filesystem::path(disk_) / name, std::ios::binary) << bytes;
    }
    const int fd = ::open(disk_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::syncfs(fd), 0);
    ::close(fd);
  }

  // The power cut: the file system stops where it is and loses what it had not yet written; the
  // program goes with it; then the disk is mounted again, as at the next start.
  void cutPower() {
    ASSERT_TRUE(run(tool("xfs_io") + " -x -c shutdown " + shellWord(disk_), 10)) << errors();
    session_.reset();
    ASSERT_TRUE(unmount()) << errors();
    ASSERT_TRUE(mount()) << errors();
  }

  // Every file on the disk; a sealed one as what it opens to.
  Files onDisk() const {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(disk_)) {
      const std::string name = entry.path().filename().string();
      files[name] = readFile("disk/" + name);
      if (name != "MDX.AGE") continue;
      try {
        files[name] = std::string(openBytes(files[name], kPassphrase).view());
      } catch (const SealError& error) {
        files[name] = "(does not open: " + error.message + ")";
      }
    }
    return files;
  }

  std::unique_ptr<TmuxSession> session_;

 private:
  std::string image_;
  std::string disk_;
  bool mounted_ = false;
};

TEST_P(PowerCutE2e, OnlyWhatTheOperationPromisedIsOnTheDiskAfterIt) {
  const Operation& operation = GetParam();
  put(operation.before);
  if (HasFatalFailure()) return;
  operation.run({dir(), (dir() / "disk").string() + "/"}, session_);
  if (HasFatalFailure()) return;
  cutPower();
  if (HasFatalFailure()) return;
  EXPECT_EQ(onDisk(), operation.after);
}

// seal or unseal, with the passphrase typed at each of its prompts; done is its status 0.
void command(const Place& place, std::unique_ptr<TmuxSession>& session, const std::string& name,
             std::initializer_list<const char*> prompts) {
  session = std::make_unique<TmuxSession>(
      place.work, std::map<std::string, std::string>{},
      SessionOptions{.redirections = name + " " + shellWord(place.dataPath)});
  for (const char* prompt : prompts) {
    ASSERT_TRUE(session->waitForText(prompt)) << session->picture();
    enter(*session, std::string(kPassphrase));
  }
  ASSERT_EQ(session->waitForExit(std::chrono::seconds(30)), 0) << session->picture();
}

void seal(const Place& place, std::unique_ptr<TmuxSession>& session) {
  command(place, session, "seal", {"Passphrase: ", "Passphrase again: "});
}

void unseal(const Place& place, std::unique_ptr<TmuxSession>& session) {
  command(place, session, "unseal", {"Passphrase: "});
}

void importCards(const Place& place, std::unique_ptr<TmuxSession>& /*session*/) {
  std::ofstream(place.work / "in.csv", std::ios::binary)
      << "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n"
         "Gamma,3333,11/91,Box 1,\"Town, ST\",555-0100,1500,20\r\n";
  const std::string commandLine =
      "cd " + shellWord(place.work.string()) + " && timeout -k 5 30 " + shellWord(TALVERON_BINARY) +
      " import --format csv in.csv --data " + shellWord(place.dataPath) + " >.out 2>&1";
  ASSERT_EQ(std::system(commandLine.c_str()), 0);
}

// The full-screen program at its menu on the disk; on a sealed file the passphrase is typed.
void menu(const Place& place, std::unique_ptr<TmuxSession>& session, bool sealedFile = false) {
  session = std::make_unique<TmuxSession>(place.work);
  if (!sealedFile) {
    reachMenu(*session, place.dataPath);
    return;
  }
  ASSERT_TRUE(session->waitForText("Press SpaceBar to continue", 22)) << session->picture();
  session->press("Space");
  ASSERT_TRUE(session->waitForText("Enter Drive & Path for Data File:", 12)) << session->picture();
  enter(*session, place.dataPath);
  ASSERT_TRUE(session->waitForText("Enter passphrase:", 12)) << session->picture();
  enter(*session, std::string(kPassphrase));
  ASSERT_TRUE(session->waitForText("*** MENU ***", 3)) << session->picture();
}

// Menu choice 3, one card; done is the menu again.
void addCard(TmuxSession& session) {
  addOneCard(session, {"Gamma", "3333", "1500", "20", "11/91", "Box 1", "Town, ST", "555-0100"});
}

void add(const Place& place, std::unique_ptr<TmuxSession>& session) {
  menu(place, session);
  if (!::testing::Test::HasFatalFailure()) addCard(*session);
}

void sealedAdd(const Place& place, std::unique_ptr<TmuxSession>& session) {
  menu(place, session, true);
  if (!::testing::Test::HasFatalFailure()) addCard(*session);
}

// Menu choice 6 on Alpha, answered yes; done is the menu again.
void deleteCard(const Place& place, std::unique_ptr<TmuxSession>& session) {
  menu(place, session);
  if (::testing::Test::HasFatalFailure()) return;
  session->type("6");
  ASSERT_TRUE(session->waitForText("Credit card name:", 12)) << session->picture();
  enter(*session, "Alpha");
  ASSERT_TRUE(session->waitForText("Delete this record Y/N:", 21)) << session->picture();
  enter(*session, "Y");
  ASSERT_TRUE(session->waitForText("Press ENTER to continue", 21)) << session->picture();
  session->press("Enter");
  ASSERT_TRUE(session->waitForText("*** MENU ***", 3)) << session->picture();
}

// Menu choice 7 in one direction, the original deleted; done is the encoding menu again.
void code(const Place& place, std::unique_ptr<TmuxSession>& session, const std::string& direction,
          const std::string& closing) {
  menu(place, session);
  if (::testing::Test::HasFatalFailure()) return;
  session->type("7");
  ASSERT_TRUE(session->waitForText("Enter selection:", 19)) << session->picture();
  enter(*session, direction);
  ASSERT_TRUE(session->waitForText("Enter password:", 12)) << session->picture();
  enter(*session, "k");
  ASSERT_TRUE(session->waitForText("Insert data disk - press enter", 16)) << session->picture();
  session->press("Enter");
  ASSERT_TRUE(session->waitForText(closing, 12)) << session->picture();
  session->type("Y");
  ASSERT_TRUE(session->waitForText("1 - Encode File", 11)) << session->picture();
}

void encode(const Place& place, std::unique_ptr<TmuxSession>& session) {
  code(place, session, "1", "File has been ENCODED. Delete original file Y/N:");
}

void decode(const Place& place, std::unique_ptr<TmuxSession>& session) {
  code(place, session, "2", "File has been DECODED. Delete Encoded file Y/N:");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PowerCutE2e,
    ::testing::Values(
        Operation{"Seal", {{"MDX.DAT", kOld}}, seal, {{"MDX.AGE", kOld}}},
        Operation{"Unseal", {{"MDX.AGE", sealed(kOld)}}, unseal, {{"MDX.DAT", kOld}}},
        Operation{"EncodeDeletingTheOriginal",
                  {{"MDX.DAT", kOld}},
                  encode,
                  {{"MDX.ENC", encoded(kOld, 'k')}}},
        Operation{"DecodeDeletingTheOriginal",
                  {{"MDX.ENC", encoded(kOld, 'k')}},
                  decode,
                  {{"MDX.DAT", kOld}}},
        Operation{"AddACard", {{"MDX.DAT", kOld}}, add, {{"MDX.DAT", kOld + kGamma}}},
        Operation{"FirstAdd", {}, add, {{"MDX.DAT", kGamma}}},
        Operation{
            "DeleteACard", {{"MDX.DAT", kOld}}, deleteCard, {{"MDX.DAT", line("Beta", "2222")}}},
        Operation{"Import", {{"MDX.DAT", kOld}}, importCards, {{"MDX.DAT", kOld + kGamma}}},
        Operation{
            "SealedSave", {{"MDX.AGE", sealed(kOld)}}, sealedAdd, {{"MDX.AGE", kOld + kGamma}}}),
    [](const ::testing::TestParamInfo<Operation>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace talveron::e2e
