// The seal and unseal commands on a scratch data directory: the round trip and the refusals
// (their fault matrix is shell/command_faults_test.cpp).
#include "shell/seal_commands.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "gtest/gtest.h"
#include "seal/age_format.h"
#include "tests/support/faulty_os.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"

namespace talveron {
namespace {

// Two records, each ended by CR LF. The tests compare these bytes exactly, so the fixture reads
// and writes in binary mode.
constexpr std::string_view kCards =
    "\"Big Bank\",\"4000 1111\",\"1/29\",\"Jo\",\"\",\"\",500,0\r\n"
    "\"Small Bank\",\"5000 2222\",\"2/30\",\"Jo\",\"\",\"\",200,0\r\n";

using testing::ScriptedPrompt;

class SealCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array. The
    // slash added below matters because `file` only joins strings.
    char pattern[] = "/tmp/talveron-seal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = std::string(pattern) + "/";
  }
  void TearDown() override {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string file(const char* name) const { return directory_ + name; }
  std::string directoryName() const { return directory_.substr(0, directory_.size() - 1); }
  std::string read(const char* name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void write(const char* name, std::string_view bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  // The names in the data directory, sorted.
  std::string listing() const {
    std::vector<std::string> names;
    Os().listDirectoryAt(kWorkingDirectory, directory_, &names);
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + " ";
    return joined;
  }
  // An empty data directory but for the file the command starts from; its listing.
  std::string startWith(bool seal) const {
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      std::filesystem::remove(entry.path());
    }
    if (seal) {
      write("MDX.DAT", kCards);
    } else {
      write("MDX.AGE", sealBytes(newSealKey("pass", 1), kCards));
    }
    return listing();
  }
  // Each card file in the listing holds the cards whole.
  void expectTheCardsIn(const std::string& listed) const {
    if (listed.find("MDX.AGE") != std::string::npos) {
      EXPECT_EQ(openBytes(read("MDX.AGE"), "pass").view(), kCards);
    }
    if (listed.find("MDX.DAT") != std::string::npos) {
      EXPECT_EQ(read("MDX.DAT"), kCards);
    }
  }
  // Runs a command; its failure's line, or "" when it went through.
  std::string run(bool seal, Os& os, std::vector<std::string> passphrases) {
    ScriptedPrompt prompt(std::move(passphrases));
    try {
      runSealCommand({seal, directory_, 1}, os, prompt);
      return "";
    } catch (const CommandFailed& failure) {
      EXPECT_FALSE(failure.line.empty());
      EXPECT_EQ(failure.line.find('\n'), std::string::npos);
      return failure.line;
    }
  }

  std::string directory_;
};

TEST_F(SealCommands, SealThenUnsealGivesTheSameBytes) {
  write("MDX.DAT", kCards);
  Os os;
  ASSERT_EQ(run(true, os, {"pass", "pass"}), "");
  EXPECT_EQ(listing(), "MDX.AGE ");
  EXPECT_EQ(openBytes(read("MDX.AGE"), "pass").view(), kCards);
  ASSERT_EQ(run(false, os, {"pass"}), "");
  EXPECT_EQ(listing(), "MDX.DAT ");
  EXPECT_EQ(read("MDX.DAT"), kCards);
}

TEST_F(SealCommands, RefusalsLeaveTheFilesAsTheyWere) {
  Os os;
  write("MDX.DAT", kCards);
  EXPECT_EQ(run(true, os, {"one", "two"}), "the passphrases differ");
  EXPECT_EQ(run(true, os, {"", ""}), "an empty passphrase seals nothing");
  EXPECT_NE(run(true, os, {}).find("/dev/tty"), std::string::npos);
  EXPECT_NE(run(false, os, {"pass"}).find("MDX.DAT already exists"), std::string::npos);
  EXPECT_EQ(listing(), "MDX.DAT ");
  ASSERT_EQ(run(true, os, {"pass", "pass"}), "");
  write("MDX.DAT", "new");
  EXPECT_NE(
      run(true, os, {"pass", "pass"}).find("MDX.AGE already exists beside MDX.DAT; move away"),
      std::string::npos);
  EXPECT_NE(run(false, os, {"pass"}).find("MDX.DAT already exists beside MDX.AGE; move away"),
            std::string::npos);
  unlink(file("MDX.DAT").c_str());
  EXPECT_NE(run(false, os, {"wrong"}).find("wrong passphrase"), std::string::npos);
  EXPECT_EQ(listing(), "MDX.AGE ");
  write("MDX.AGE", "not sealed\n");
  EXPECT_NE(run(false, os, {"pass"}).find("not a sealed card file"), std::string::npos);
  EXPECT_EQ(listing(), "MDX.AGE ");
}

// The system seam giving back other bytes than the disk holds when MDX.AGE (or its temporary
// file) is read: one byte changed at an offset, or the file ending early there.
class MisreadingOs : public Os {
 public:
  MisreadingOs(off_t at, bool cut) : at_(at), cut_(cut) {}

  int callOpenAt(const DirectoryAt& directory, const std::string& name, int flags,
                 mode_t mode) override {
    const int fd = Os::callOpenAt(directory, name, flags, mode);
    if (fd >= 0 && name.find("MDX.AGE") != std::string::npos && (flags & O_ACCMODE) == O_RDONLY) {
      positions_[fd] = 0;
    }
    return fd;
  }
  ssize_t callRead(int fd, void* buffer, size_t count) override {
    const auto read = positions_.find(fd);
    if (read == positions_.end()) return Os::callRead(fd, buffer, count);
    const off_t from = read->second;
    if (cut_ && from + static_cast<off_t>(count) > at_) {
      count = static_cast<size_t>(std::max<off_t>(at_ - from, 0));
    }
    const ssize_t got = Os::callRead(fd, buffer, count);
    if (got <= 0) return got;
    read->second += got;
    if (!cut_ && at_ >= from && at_ < read->second) {
      // Another letter of the base64 alphabet, so that a header still reads as one.
      char& byte = static_cast<char*>(buffer)[at_ - from];
      byte = byte == 'A' ? 'B' : 'A';
    }
    return got;
  }
  int callClose(int fd) override {
    positions_.erase(fd);
    return Os::callClose(fd);
  }

 private:
  off_t at_;
  bool cut_;
  std::map<int, off_t> positions_;
};

// The sealed file is read back before MDX.DAT goes: one that reads back otherwise than it was
// written (a byte of the version line, of the salt, of the payload's nonce, of a chunk or of its
// tag changed, or the file cut short) is taken back, and MDX.DAT stays as it was.
TEST_F(SealCommands, ASealedFileThatReadsBackChangedIsTakenBack) {
  const auto header = static_cast<off_t>(sealHeaderSize(1));
  const auto sealedSize = header + static_cast<off_t>(kPayloadNonceSize + kCards.size() + kTagSize);
  const struct {
    off_t at;
    bool cut;
  } cases[] = {{5, false},
               {33, false},
               {header + 3, false},
               {header + static_cast<off_t>(kPayloadNonceSize) + 10, false},
               {sealedSize - 1, false},
               {sealedSize - 1, true},
               {header + static_cast<off_t>(kPayloadNonceSize), true}};
  for (const auto& misread : cases) {
    SCOPED_TRACE(::testing::Message() << misread.at << (misread.cut ? " cut" : " changed"));
    startWith(true);
    MisreadingOs os(misread.at, misread.cut);
    EXPECT_NE(run(true, os, {"pass", "pass"}), "");
    EXPECT_EQ(listing(), "MDX.DAT ");
    EXPECT_EQ(read("MDX.DAT"), kCards);
  }
  // Read back as written, the same file is taken.
  MisreadingOs honest(sealedSize, true);
  EXPECT_EQ(run(true, honest, {"pass", "pass"}), "");
  EXPECT_EQ(openBytes(read("MDX.AGE"), "pass").view(), kCards);
}

// A plain temporary file that a killed run left beside the card file is cleared away by the
// seal, with those of the other card files: only MDX.AGE stays.
TEST_F(SealCommands, SealingClearsAwayTheTemporaryFilesOfKilledRuns) {
  write("MDX.DAT", kCards);
  write("MDX.DAT.new-4242-1", kCards);
  write("MDX.ENC.new-4242-2", "ENCODED");
  write("MDX.AGE.new-4242-3", "HALF");
  Os os;
  ASSERT_EQ(run(true, os, {"pass", "pass"}), "");
  EXPECT_EQ(listing(), "MDX.AGE ");
  EXPECT_EQ(openBytes(read("MDX.AGE"), "pass").view(), kCards);
}

// Sealing or opening through a link would delete the file the link names, wherever it is.
TEST_F(SealCommands, ALinkedCardFileIsNeitherSealedNorUnsealed) {
  Os os;
  const std::string sealed = sealBytes(newSealKey("pass", 1), kCards);
  struct Case {
    bool seal;
    const char* link;
    std::string bytes;
    const char* line;
  };
  const Case cases[] = {
      {true, "MDX.DAT", std::string(kCards), " is a symbolic link; seal the file it names"},
      {false, "MDX.AGE", sealed, " is a symbolic link; unseal the file it names"},
  };
  std::filesystem::create_directory(file("elsewhere"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    write("elsewhere/cards", c.bytes);
    std::filesystem::create_symlink("elsewhere/cards", file(c.link));
    const std::string failure = run(c.seal, os, {"pass", "pass"});
    EXPECT_EQ(failure.rfind(file(c.link) + c.line, 0), 0u) << failure;
    EXPECT_EQ(listing(), std::string(c.link) + " elsewhere ");
    EXPECT_TRUE(std::filesystem::is_symlink(file(c.link)));
    EXPECT_EQ(read("elsewhere/cards"), c.bytes);
    std::filesystem::remove(file(c.link));
  }
  std::vector<std::string> beside;
  os.listDirectoryAt(kWorkingDirectory, file("elsewhere"), &beside);
  EXPECT_EQ(beside, std::vector<std::string>{"cards"});
}

// A power cut after the command returns must not bring the file it read back: its removal is
// flushed to the disk before the command says it is done.
TEST_F(SealCommands, TheRemovalOfTheFileReadIsFlushedBeforeTheCommandReturns) {
  Clock clock;
  for (const bool seal : {true, false}) {
    SCOPED_TRACE(seal ? "seal" : "unseal");
    const char* read = seal ? "MDX.DAT" : "MDX.AGE";
    if (seal) write("MDX.DAT", kCards);
    testing::FaultyOs os(clock);
    ASSERT_EQ(run(seal, os, {"pass", "pass"}), "");
    const std::vector<std::string>& calls = os.trace();
    const std::vector<std::string>& paths = os.tracedPaths();
    size_t removal = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == "unlink" && paths[i] == file(read)) removal = i;
    }
    ASSERT_LT(removal, calls.size());
    bool flushed = false;
    for (size_t i = removal + 1; i < calls.size(); ++i) {
      flushed = flushed || (calls[i] == "fsync" && paths[i] == directoryName());
    }
    EXPECT_TRUE(flushed);
  }
}

// The status of the command as main gives it, a termination signal arriving at each call in turn
// or each call failing once: 0 exactly when the command is done (the old file gone), 128 + the
// signal with the files as they were, and 1 otherwise; one line on standard error at most.
TEST_F(SealCommands, TheStatusSaysWhetherTheCommandIsDone) {
  Clock clock;
  for (const bool seal : {true, false}) {
    for (const bool signal : {true, false}) {
      for (int index = 0;; ++index) {
        SCOPED_TRACE(std::string(seal ? "seal" : "unseal") +
                     (signal ? ", SIGTERM at" : ", failing") + " call " + std::to_string(index));
        const std::string before = startWith(seal);
        testing::FaultyOs os(clock);
        int pending = 0;
        os.onInterruption([&] {
          if (pending != 0) throw CommandInterrupted{pending};
        });
        if (signal) {
          os.whenCallAt(index, [&] { pending = SIGTERM; });
        } else {
          os.failAt(index, EIO);
        }
        ScriptedPrompt prompt(seal ? std::vector<std::string>{"pass", "pass"}
                                   : std::vector<std::string>{"pass"});
        ::testing::internal::CaptureStderr();
        const int status = sealCommandStatus({seal, directory_, 1}, os, prompt);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string after = listing();
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (status == 0) {
          EXPECT_EQ(after, seal ? "MDX.AGE " : "MDX.DAT ");
          EXPECT_TRUE(err.empty() || err.starts_with("talveron: warning: ")) << err;
        } else if (signal) {
          EXPECT_EQ(status, 128 + SIGTERM);
          EXPECT_EQ(after, before);
          EXPECT_EQ(err, "talveron: interrupted\n");
        } else {
          EXPECT_EQ(status, 1);
          // A failed conversion takes back the file it made: never both forms.
          EXPECT_EQ(after, before);
          EXPECT_TRUE(err.starts_with("talveron: ")) << err;
        }
        expectTheCardsIn(after);
        if (index >= static_cast<int>(os.trace().size())) break;
      }
    }
  }
}

}  // namespace
}  // namespace talveron
namespace talveron {
namespace {

// The binary file as `age -a` writes it: base64 in lines of 64 between the begin and end lines.
std::string armored(std::string_view binary) {
  std::string base64(sodium_base64_ENCODED_LEN(binary.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
  sodium_bin2base64(base64.data(), base64.size(),
                    reinterpret_cast<const unsigned char*>(binary.data()), binary.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  base64.resize(base64.size() - 1);
  std::string text = "-----BEGIN AGE ENCRYPTED FILE-----\n";
  for (size_t at = 0; at < base64.size(); at += 64) text += base64.substr(at, 64) + "\n";
  return text + "-----END AGE ENCRYPTED FILE-----\n";
}

// The room an unseal sets aside beforehand is no more than its cards take, armored or not, so a
// disk with room for the cards alone takes them.
TEST_F(SealCommands, UnsealingNeedsRoomForTheCardsAloneArmoredOrNot) {
  Clock clock;
  for (const bool armor : {false, true}) {
    SCOPED_TRACE(armor ? "armored" : "binary");
    const std::string binary = sealBytes(newSealKey("pass", 1), kCards);
    write("MDX.AGE", armor ? armored(binary) : binary);
    testing::FaultyOs os(clock);
    os.roomFor(kCards.size());
    EXPECT_EQ(run(false, os, {"pass"}), "");
    EXPECT_EQ(listing(), "MDX.DAT ");
    EXPECT_EQ(read("MDX.DAT"), kCards);
    std::filesystem::remove(file("MDX.DAT"));
  }
}

}  // namespace
}  // namespace talveron
