// How a command ends, shown on the import over the test seam: a termination signal at any call,
// a failing call, a file-size limit, memory running out, a summary that cannot be written.
// Whatever happens, the status tells the truth about the cards: 0 when all of them are in, and
// otherwise none is (so a script that runs a failed import again never adds a card twice).
#include "cli/command_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <new>
#include <sstream>
#include <streambuf>

#include "cardfile/card_line.h"
#include "cli/companions.h"
#include "tests/support/faulty_os.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_prompt.h"

namespace talveron {
namespace {

using testing::FaultyOs;
using testing::Harness;

constexpr CalendarDate kToday{2024, 3, 15};

const std::string kOld = cardLine({"First Bank", "1234", "11/91", "Box 15", "Town", "", 1500, 20});
const std::string kCsv =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n"
    "Alpha,1111,1/30,Box 1,One,555-0001,100,1\n"
    "Beta,2222,2/30,Box 2,Two,555-0002,200,2\n";
const std::string kAdded = cardLine({"Alpha", "1111", "1/30", "Box 1", "One", "555-0001", 100, 1}) +
                           cardLine({"Beta", "2222", "2/30", "Box 2", "Two", "555-0002", 200, 2});
const std::string kSummary = "2 cards added\n";
// A Ctrl+Z followed by more than a mark's worth of bytes: the new cards go before it, by a
// rewrite, and the bytes after it are kept.
const std::string kTail = "\x1a" + std::string(200, 'x');

// The two ways an import writes: an append in place, and a rewrite of a file holding a Ctrl+Z.
struct DataFile {
  const char* name;
  std::string before;
  std::string after;
};
const DataFile kDataFiles[] = {
    {"append in place", kOld, kOld + kAdded},
    {"append by a rewrite", kOld + kTail, kOld + kAdded + kTail},
};

struct Ending {
  int status = 0;
  std::string out;
  std::string err;
};

// An output stream whose every write fails, as standard output on a full disk or a closed pipe.
class FailingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
  std::streamsize xsputn(const char* /*s*/, std::streamsize /*n*/) override { return 0; }
};

// A limit on the size of files (ulimit -f) with SIGXFSZ ignored: a write reaching past it
// writes what fits, and the next one fails with EFBIG.
class SizeLimitedOs : public FaultyOs {
 public:
  SizeLimitedOs(Clock& clock, off_t limit) : FaultyOs(clock), limit_(limit) {}
  ssize_t callPwrite(int fd, const void* buffer, size_t count, off_t offset) override {
    if (offset >= limit_) {
      errno = EFBIG;
      return -1;
    }
    const auto fits = std::min(count, static_cast<size_t>(limit_ - offset));
    return FaultyOs::callPwrite(fd, buffer, fits, offset);
  }

 private:
  off_t limit_;
};

class CommandEndings : public ::testing::Test {
 protected:
  CommandEndings() { h.writeFile("in.csv", kCsv); }

  Ending import(FaultyOs& os, const DataFile& file, std::ostream* summary = nullptr,
                std::string_view format = "csv") {
    h.writeFile("MDX.DAT", file.before);
    const std::string source = h.path("in.csv");
    const std::string data = h.dir();
    const std::vector<std::string_view> arguments = {"import", "--format", format,
                                                     source,   "--data",   data};
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        runCompanion(arguments, os, noTerminal, kToday, summary ? *summary : out, err);
    return {status, out.str(), err.str()};
  }
  // The names in the data directory besides the input, sorted, with a space after each.
  std::string listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(h.dir())) {
      if (entry.path().filename() != "in.csv") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + " ";
    return joined;
  }
  // How many calls a clean import of the file makes, and where its first write is.
  std::vector<std::string> cleanTrace(const DataFile& file) {
    FaultyOs clean(h.clock);
    EXPECT_EQ(import(clean, file).status, 0);
    EXPECT_EQ(h.readFile("MDX.DAT"), file.after);
    return clean.trace();
  }

  Harness h;
  testing::ScriptedPrompt noTerminal;
};

// The first call after which the new cards are in place: the rename of a rewrite, or the call
// after the flush of an append in place.
size_t inPlaceAfter(const std::vector<std::string>& calls) {
  const auto rename = std::find(calls.begin(), calls.end(), "rename");
  if (rename != calls.end()) return static_cast<size_t>(rename - calls.begin());
  return static_cast<size_t>(std::find(calls.begin(), calls.end(), "fsync") - calls.begin()) + 1;
}

TEST_F(CommandEndings, ASignalAtAnyCallLeavesAllTheCardsOrNone) {
  for (const DataFile& file : kDataFiles) {
    const std::vector<std::string> calls = cleanTrace(file);
    const size_t inPlace = inPlaceAfter(calls);
    ASSERT_LT(inPlace, calls.size());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (size_t call = 0; call < calls.size(); ++call) {
        SCOPED_TRACE(std::string(file.name) + ", signal " + std::to_string(signal) + " at call " +
                     std::to_string(call) + " (" + calls[call] + ")");
        FaultyOs os(h.clock);
        int pending = 0;
        os.onInterruption([&] {
          if (pending != 0) throw CommandInterrupted{pending};
        });
        os.whenCallAt(static_cast<int>(call), [&] { pending = signal; });
        const Ending ending = import(os, file);
        EXPECT_EQ(listing(), "MDX.DAT ");
        // Up to the last of the new bytes written and flushed a signal ends the import; once the
        // cards are in place, it has done its work.
        if (call >= inPlace) {
          EXPECT_EQ(ending.status, 0);
          EXPECT_EQ(h.readFile("MDX.DAT"), file.after);
          EXPECT_EQ(ending.out, kSummary);
          EXPECT_EQ(ending.err, "");
        } else {
          EXPECT_EQ(ending.status, 128 + signal);
          EXPECT_EQ(h.readFile("MDX.DAT"), file.before);
          EXPECT_EQ(ending.out, "");
          EXPECT_EQ(ending.err, "talveron: interrupted\n");
        }
      }
    }
  }
}

TEST_F(CommandEndings, EveryFailingCallLeavesAllTheCardsOrNoneAndSaysWhich) {
  for (const DataFile& file : kDataFiles) {
    const std::vector<std::string> calls = cleanTrace(file);
    for (size_t call = 0; call < calls.size(); ++call) {
      SCOPED_TRACE(std::string(file.name) + ", call " + std::to_string(call) + " (" + calls[call] +
                   ") failing");
      FaultyOs os(h.clock);
      os.failAt(static_cast<int>(call), EIO);
      const Ending ending = import(os, file);
      EXPECT_EQ(listing(), "MDX.DAT ");
      EXPECT_LE(std::count(ending.err.begin(), ending.err.end(), '\n'), 1) << ending.err;
      if (ending.status == 0) {
        EXPECT_EQ(h.readFile("MDX.DAT"), file.after);
        EXPECT_EQ(ending.out, kSummary);
        // A failure after the cards were in is a warning (a failed close goes unsaid).
        EXPECT_TRUE(ending.err.empty() || ending.err.starts_with("talveron: warning: "))
            << ending.err;
      } else {
        EXPECT_EQ(ending.status, 1);
        EXPECT_EQ(h.readFile("MDX.DAT"), file.before);
        EXPECT_EQ(ending.out, "");
        EXPECT_TRUE(ending.err.starts_with("talveron: cannot ")) << ending.err;
      }
    }
  }
}

TEST_F(CommandEndings, AFailureAfterTheCardsAreInIsOneWarningAndStatusZero) {
  // The flush of the directory after the new file was renamed into place (the flush of the
  // temporary file goes first).
  FaultyOs flush(h.clock);
  flush.failNext("fsync", EIO, 1, "", 1);
  Ending ending = import(flush, kDataFiles[1]);
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.out, kSummary);
  std::string directory = h.dir();
  directory.pop_back();
  EXPECT_EQ(ending.err, "talveron: warning: cannot write " + directory +
                            ": Input/output error; the change is made all the same\n");
  EXPECT_EQ(h.readFile("MDX.DAT"), kDataFiles[1].after);

  // The summary on standard output.
  for (const DataFile& file : kDataFiles) {
    FailingBuffer failing;
    std::ostream out(&failing);
    FaultyOs os(h.clock);
    ending = import(os, file, &out);
    EXPECT_EQ(ending.status, 0) << file.name;
    EXPECT_EQ(ending.err,
              "talveron: warning: cannot write the standard output; the change is made all the "
              "same\n");
    EXPECT_EQ(h.readFile("MDX.DAT"), file.after) << file.name;
  }
}

TEST_F(CommandEndings, AFailedReadOfTheSourceInAnyFormatLeavesTheFileAsItWas) {
  // The read that fails is the one that finds the end of the source: within each format's
  // reader (libxml2's, whose C code the failure must cross, nlohmann-json's, the CSV reader).
  const struct {
    std::string_view format;
    std::string bytes;
  } sources[] = {
      {"csv", kCsv},
      {"bitwarden-json",
       R"({"encrypted": false, "items": [{"type": 3, "name": "Alpha", "card": {}}]})"},
      {"keepass-xml",
       "<KeePassFile><Root><Group><Entry><String><Key>Title</Key><Value>Alpha</Value></String>"
       "</Entry></Group></Root></KeePassFile>"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.format);
    h.writeFile("in.csv", source.bytes);
    FaultyOs os(h.clock);
    os.failNext("read", EIO, 1, "in.csv", 1);
    const Ending ending = import(os, kDataFiles[0], nullptr, source.format);
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(ending.out, "");
    EXPECT_EQ(ending.err, "talveron: cannot read " + h.path("in.csv") + ": Input/output error\n");
    EXPECT_EQ(h.readFile("MDX.DAT"), kDataFiles[0].before);
    EXPECT_EQ(listing(), "MDX.DAT ");
  }
}

TEST_F(CommandEndings, AFileSizeLimitFailsTheImportAndLeavesTheFileAsItWas) {
  for (const DataFile& file : kDataFiles) {
    SCOPED_TRACE(file.name);
    // Room for part of the new cards only.
    SizeLimitedOs os(h.clock, static_cast<off_t>(file.before.size() + kAdded.size() / 2));
    const Ending ending = import(os, file);
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(ending.out, "");
    EXPECT_TRUE(ending.err.starts_with("talveron: cannot write " + h.path("MDX.DAT")))
        << ending.err;
    EXPECT_TRUE(ending.err.ends_with(": File too large\n")) << ending.err;
    EXPECT_EQ(h.readFile("MDX.DAT"), file.before);
    EXPECT_EQ(listing(), "MDX.DAT ");
  }
}

TEST_F(CommandEndings, RunningOutOfMemoryLeavesTheFileAsItWas) {
  for (const DataFile& file : kDataFiles) {
    SCOPED_TRACE(file.name);
    const std::vector<std::string> calls = cleanTrace(file);
    // Memory runs out with the first of the new bytes written, and at the last write.
    const auto first = std::find(calls.begin(), calls.end(), "pwrite") - calls.begin();
    const auto last = calls.rend() - std::find(calls.rbegin(), calls.rend(), "pwrite") - 1;
    for (const auto call : {first + 1, last}) {
      FaultyOs os(h.clock);
      os.whenCallAt(static_cast<int>(call), [] { throw std::bad_alloc(); });
      const Ending ending = import(os, file);
      EXPECT_EQ(ending.status, 1);
      EXPECT_EQ(ending.out, "");
      EXPECT_EQ(ending.err, "talveron: out of memory\n");
      EXPECT_EQ(h.readFile("MDX.DAT"), file.before);
      EXPECT_EQ(listing(), "MDX.DAT ");
    }
  }
}

}  // namespace
}  // namespace talveron
