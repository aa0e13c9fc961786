#include "io/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/file_open.h"
#include "io/rewrite.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::textAt;

std::string readAll(InputFile& file) {
  std::string out;
  for (int b = file.get(); b >= 0; b = file.get()) out += static_cast<char>(b);
  return out;
}

// An empty `added` skips the write, which leaves the open and the close to be tested alone.
std::string appendTo(Harness& h, const std::string& before, const std::string& added) {
  h.writeFile("MDX.DAT", before);
  auto file = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
  if (!added.empty()) file->write(added);
  file->close();
  return h.readFile("MDX.DAT");
}

// 700000 bytes fill the reader's block of 262144 twice and part of a third time, so refills fall
// in the middle of the data. The values run through 255, which must not be mistaken for the -1
// that marks the end.
TEST(InputFile, ReadsEveryByteOfALargeFile) {
  Harness h;
  std::string bytes;
  for (int i = 0; i < 700000; ++i) bytes += static_cast<char>(i % 256);
  h.writeFile("big", bytes);
  auto file = InputFile::open(h.app.choice(), h.path("big"));
  EXPECT_EQ(readAll(*file), bytes);
  EXPECT_EQ(file->peek(), -1);
}

TEST(InputFile, MissingFileAsksForANewNameAndTriesAgain) {
  Harness h;
  h.writeFile("cards.dat", "x");
  h.os.failNext("lstat", ENOENT, 1);  // as if the right disk were put in while the message waits
  h.terminal.type("\r");              // ENTER alone tries the same name again
  h.kit.moveCursor(12, 1);
  auto file = InputFile::open(h.app.choice(), h.path("cards.dat"));
  EXPECT_EQ(textAt(h.screen(), 12, 1, 31), "FILE NOT FOUND. NEW FILE NAME? ");
  EXPECT_EQ(readAll(*file), "x");
}

TEST(InputFile, ReadErrorIsRetriedWithoutLosingBytes) {
  Harness h;
  h.writeFile("MDX.DAT", "abc");
  h.terminal.type("\r");
  auto file = InputFile::open(h.app.choice(), h.path("MDX.DAT"));
  // Armed after the open, so the first read of the data is the one that fails.
  h.os.failNext("read", EIO, 1);
  EXPECT_EQ(readAll(*file), "abc");
  EXPECT_EQ(textAt(h.screen(), 1, 1, 34), "BAD DISK. REPLACE AND PRESS ENTER.");
}

TEST(AppendFile, AppendRules) {
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"empty file", "", "NEW\r\n"},
      {"after a line end", "A\r\n", "A\r\nNEW\r\n"},
      {"after a lone line feed", "A\n", "A\nNEW\r\n"},
      {"after a missing line end", "A", "A\r\nNEW\r\n"},
      {"over a trailing Ctrl+Z", "A\r\n\x1a", "A\r\nNEW\r\n"},
      {"over the first Ctrl+Z near the end", "A\r\n\x1a\x1a junk", "A\r\nNEW\r\n"},
      {"Ctrl+Z right after text", "A\x1a", "A\r\nNEW\r\n"},
      // The edge of the window: a Ctrl+Z with 127 bytes after it is a mark written over, one
      // with 128 after it starts bytes that are kept.
      {"a Ctrl+Z 128 bytes from the end", "A\r\n\x1a" + std::string(127, 'j'), "A\r\nNEW\r\n"},
      {"a Ctrl+Z 129 bytes from the end", "A\r\n\x1a" + std::string(128, 'j'),
       "A\r\nNEW\r\n\x1a" + std::string(128, 'j')},
  };
  for (const auto& c : cases) {
    Harness h;
    EXPECT_EQ(appendTo(h, c.before, "NEW\r\n"), c.after) << c.name;
  }
}

// Here 202 bytes follow the Ctrl+Z, so it is not treated as an end mark to be written over. The
// record goes in before it, after a line end supplied for the "A", and the old tail follows
// unchanged.
TEST(AppendFile, NewBytesGoBeforeACtrlZFarFromTheEndWhichIsKept) {
  Harness h;
  const std::string after = "\x1a" + std::string(200, 'x') + "\r\n";
  EXPECT_EQ(appendTo(h, "A" + after, "NEW\r\n"), "A\r\nNEW\r\n" + after);
  // Only MDX.DAT is left, with no helper file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir()),
                          std::filesystem::directory_iterator()),
            1);
}

// Neither is the missing line end supplied nor the Ctrl+Z removed: the repairs come only with
// bytes to add.
TEST(AppendFile, AppendingNothingLeavesTheFileAsItWas) {
  Harness h;
  EXPECT_EQ(appendTo(h, "A\x1a", ""), "A\x1a");
}

// Opening and closing is enough to create the file, empty and open to its owner alone.
TEST(AppendFile, AppendCreatesAMissingFilePrivately) {
  Harness h;
  auto file = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
  file->close();
  struct stat status {};
  ASSERT_EQ(::stat(h.path("MDX.DAT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 0);
}

TEST(AppendFile, WriteFailureIsRetriedAndNothingIsLostOrDoubled) {
  Harness h;
  h.writeFile("MDX.DAT", "A\r\n");
  // One ENTER for each of the two failures armed below.
  h.terminal.type("\r\r");
  auto file = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
  file->write("B\r\n");
  // These are armed after write() and met in close(). The first try fails at the write and the
  // next at the flush, when "B" may already be in the file, so the last try must not add it again.
  h.os.failNext("pwrite", ENOSPC, 1);
  h.os.failNext("fsync", EIO, 1);
  file->close();
  EXPECT_EQ(h.readFile("MDX.DAT"), "A\r\nB\r\n");
  EXPECT_EQ(textAt(h.screen(), 1, 1, 35), "DISK FULL. REPLACE AND PRESS ENTER.");
  EXPECT_EQ(textAt(h.screen(), 2, 1, 34), "BAD DISK. REPLACE AND PRESS ENTER.");
}

TEST(AppendFile, AFailedCutBackIsTheFailureAndTheRetryWritesTheBytesOnce) {
  Harness h;
  h.writeFile("MDX.DAT", "A\r\n");
  h.terminal.type("\r");
  auto file = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
  file->write("B\r\n");
  // The bytes are written, their flush fails, and so does cutting them off again.
  h.os.failNext("fsync", EIO, 1);
  // The error differs from the flush's, so the message on the screen tells which of the two was
  // reported. Both belong to one try, hence the single ENTER.
  h.os.failNext("ftruncate", ENOSPC, 1);
  file->close();
  EXPECT_EQ(h.readFile("MDX.DAT"), "A\r\nB\r\n");
  // The message is the cut-back's.
  EXPECT_EQ(textAt(h.screen(), 1, 1, 35), "DISK FULL. REPLACE AND PRESS ENTER.");
}

TEST(AppendFile, ALargeAppendIsKeptApartUntilItIsWrittenWholeOrNotAtAll) {
  Harness h;
  h.writeFile("MDX.DAT", "A\r\n");
  std::string added;
  for (int i = 0; added.size() < (3U << 20); ++i) added += "card " + std::to_string(i) + "\r\n";
  {
    auto dropped = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
    dropped->write(added);
    // Past what memory keeps, the bytes wait in a file of their own, whose name is gone at once.
    const std::vector<std::string>& paths = h.os.tracedPaths();
    EXPECT_NE(std::find_if(paths.begin(), paths.end(),
                           [](const std::string& path) {
                             return path.find("MDX.DAT.new-") != std::string::npos;
                           }),
              paths.end());
    EXPECT_EQ(h.namesOnDisk(), std::vector<std::string>{"MDX.DAT"});
    EXPECT_EQ(h.readFile("MDX.DAT"), "A\r\n");
  }
  EXPECT_EQ(h.readFile("MDX.DAT"), "A\r\n");
  h.run([](App&) {});

  h.terminal.type("\r");
  auto file = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
  for (size_t at = 0; at < added.size(); at += 100000) file->write(added.substr(at, 100000));
  // The disk fills after the first block of the card file's write: the file is cut back before
  // the message, and the retry writes every byte once.
  h.os.failNext("pwrite", ENOSPC, 1, "MDX.DAT", 1);
  file->close();
  EXPECT_EQ(textAt(h.screen(), 1, 1, 35), "DISK FULL. REPLACE AND PRESS ENTER.");
  EXPECT_EQ(h.readFile("MDX.DAT"), "A\r\n" + added);
  EXPECT_EQ(h.namesOnDisk(), std::vector<std::string>{"MDX.DAT"});
}

// A name typed for the file stands for it in the keeping of a large append too: the bytes wait
// beside the file typed, not in the directory of the name that failed.
TEST(AppendFile, ALargeAppendToAFileTypedAtAFailureIsKeptBesideThatFile) {
  Harness h;
  h.writeFile("OTHER.DAT", "A\r\n");
  h.terminal.type(h.path("OTHER.DAT") + "\r");
  const std::string added(3U << 20, 'c');
  auto file = AppendFile::open(h.app.choice(), h.path("gone/MDX.DAT"));
  file->write(added);
  file->close();
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
  // Every temporary file the append made is one of OTHER.DAT's.
  std::vector<std::string> temporaries;
  for (const std::string& path : h.os.tracedPaths()) {
    if (path.find(".new-") != std::string::npos) temporaries.push_back(baseName(path));
  }
  ASSERT_FALSE(temporaries.empty());
  for (const std::string& name : temporaries) EXPECT_TRUE(isTemporaryOf(name, "OTHER.DAT")) << name;
  EXPECT_EQ(h.readFile("OTHER.DAT"), "A\r\n" + added);
  EXPECT_EQ(h.namesOnDisk(), std::vector<std::string>{"OTHER.DAT"});
}

TEST(InputFile, AStreamIsReadAsItsBytesComeAndAFifoWaitsForItsWriter) {
  Harness h;
  ASSERT_EQ(::mkfifo(h.path("in").c_str(), 0600), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = ::open(h.path("in").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(fd, "def", 3), 3);
    ::close(fd);
  });
  auto file = InputFile::openStream(h.app.choice(), h.path("in"));
  EXPECT_EQ(readAll(*file), "abcdef");
  writer.join();
}

// A directory stands under the expected name, and the reply names a regular file to use instead.
TEST(OpeningAFile, SomethingThatIsNotARegularFileIsABadFileName) {
  Harness h;
  h.writeFile("cards", "x");
  std::filesystem::create_directory(h.path("MDX.DAT"));
  h.terminal.type(h.path("cards") + "\r");
  h.kit.moveCursor(12, 1);
  auto file = InputFile::open(h.app.choice(), h.path("MDX.DAT"));
  EXPECT_EQ(textAt(h.screen(), 12, 1, 30), "BAD FILE NAME. NEW FILE NAME? ");
  EXPECT_EQ(readAll(*file), "x");
  // The name typed stands for the file for the rest of the menu choice.
  EXPECT_EQ(h.app.choice().nameFor(h.path("MDX.DAT")), h.path("cards"));
  // Even an empty run ends the menu choice, and the substitute name goes with it.
  h.run([](App&) {});
  EXPECT_EQ(h.app.choice().nameFor(h.path("MDX.DAT")), h.path("MDX.DAT"));
}

// A plain open of a FIFO for reading waits for a writer. None comes here, so a blocking open would
// hang the test.
TEST(OpeningAFile, AFifoNeverBlocks) {
  Harness h;
  ASSERT_EQ(::mkfifo(h.path("MDX.DAT").c_str(), 0600), 0);
  h.writeFile("cards", "x");
  h.terminal.type(h.path("cards") + "\r" + h.path("cards") + "\r");
  auto file = InputFile::open(h.app.choice(), h.path("MDX.DAT"));
  EXPECT_EQ(readAll(*file), "x");
  auto append = AppendFile::open(h.app.choice(), h.path("MDX.DAT"));
  EXPECT_EQ(append->path(), h.path("cards"));
}

// A name typed at a NEW FILE NAME message, whichever step on a file failed, stands for that file
// for the rest of the menu choice: the step run again works on the file typed, and so does every
// later step on the file.
TEST(NewFileName, TypedAtAFailureOfAnyStepIsUsedForTheRestOfTheChoice) {
  using Operation = std::function<void(MenuChoice&, const std::string&)>;
  const auto appendNew = [](MenuChoice& choice, const std::string& file) {
    auto append = AppendFile::open(choice, file);
    append->write("NEW\r\n");
    append->close();
  };
  const auto rewriteNew = [](MenuChoice& choice, const std::string& file) {
    rewriteFile(choice, file, [](Rewrite& rewrite) {
      rewrite.write("NEW\r\n");
      return true;
    });
  };
  const struct {
    const char* step;
    const char* call;  // fails once on MDX.DAT (or a temporary file of it)
    int error;
    Operation operation;
    std::optional<std::string> other;  // what the file typed holds afterwards; nothing: gone
  } cases[] = {
      {"open to read", "open", ENAMETOOLONG,
       [](MenuChoice& choice, const std::string& file) {
         EXPECT_EQ(readAll(*InputFile::open(choice, file)), "OTHER\r\n");
       },
       "OTHER\r\n"},
      // The read goes on in the file that is open; the steps after it take the name typed.
      {"read", "read", EISDIR,
       [](MenuChoice& choice, const std::string& file) {
         EXPECT_EQ(readAll(*InputFile::open(choice, file)), "MINE\r\n");
       },
       "OTHER\r\n"},
      {"look", "lstat", ENAMETOOLONG,
       [](MenuChoice& choice, const std::string& file) { EXPECT_TRUE(isThere(choice, file)); },
       "OTHER\r\n"},
      {"delete", "unlink", EISDIR, deleteFile, std::nullopt},
      {"open to append", "open", ENAMETOOLONG, appendNew, "OTHER\r\nNEW\r\n"},
      {"append", "pwrite", EINVAL, appendNew, "OTHER\r\nNEW\r\n"},
      {"rewrite's write", "pwrite", EINVAL, rewriteNew, "NEW\r\n"},
      {"rewrite's rename", "rename", ENOENT, rewriteNew, "NEW\r\n"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", "MINE\r\n");
    h.writeFile("OTHER.DAT", "OTHER\r\n");
    h.os.failNext(c.call, c.error, 1, "MDX.DAT");
    h.terminal.type(h.path("OTHER.DAT") + "\r");
    MenuChoice& choice = h.app.choice();
    c.operation(choice, h.path("MDX.DAT"));
    EXPECT_EQ(h.os.failures(), 1) << c.step;
    EXPECT_EQ(h.terminal.keysLeft(), 0u) << c.step;
    EXPECT_EQ(h.readFile("MDX.DAT"), "MINE\r\n") << c.step;
    EXPECT_EQ(h.exists("OTHER.DAT"), c.other.has_value()) << c.step;
    if (c.other) {
      EXPECT_EQ(h.readFile("OTHER.DAT"), *c.other) << c.step;
    }
    // A later step on the file works on the one typed.
    EXPECT_EQ(choice.nameFor(h.path("MDX.DAT")), h.path("OTHER.DAT")) << c.step;
    EXPECT_EQ(isThere(choice, h.path("MDX.DAT")), c.other.has_value()) << c.step;
  }
}

// The first unlink is refused and ENTER repeats it, so the file is gone when deleteFile returns.
TEST(DeleteFile, IsAStepUnderTheRecovery) {
  Harness h;
  h.writeFile("MDX.ENC", "x");
  h.terminal.type("\r");
  h.os.failNext("unlink", EACCES, 1);
  deleteFile(h.app.choice(), h.path("MDX.ENC"));
  EXPECT_FALSE(h.exists("MDX.ENC"));
}

}  // namespace
}  // namespace talveron
