// How the commands of the real binary end when they are told to stop or held back: SIGINT and
// SIGTERM at random moments of a large import, a file-size limit (prlimit --fsize), and a summary
// that cannot be written. The data file holds all of the cards or none of them afterwards, never
// a torn last line, and the status says which.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kCards = 300000;
// Runs per signal. Under AddressSanitizer an import takes many times as long, and fewer runs
// keep the test within its minute.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRuns = 2;
#else
constexpr int kRuns = 5;
#endif
const std::string kOld = "\"First Bank\",\"1234\",\"11/91\",\"Box 15\",\"Town\",\"\",1500,20\r\n";

struct Ran {
  int status = -1;  // the exit status; -1 when a signal ended it
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class CommandEndingsE2e : public E2eTest {
 protected:
  // Starts `argv` (looked up on PATH) in the test's directory, its standard output going to
  // `out` and its errors to a file.
  pid_t start(const std::vector<std::string>& argv, const std::string& out = ".out") {
    const std::string directory = dir().string();
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(directory.c_str()) < 0) _exit(126);
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(126);
      std::vector<char*> pointers;
      for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
      }
      pointers.push_back(nullptr);
      execvp(pointers[0], pointers.data());
      _exit(127);
    }
    return child;
  }
  // Waits for the program to end, for a minute at most (then it is killed).
  Ran finish(pid_t child) {
    const auto deadline = steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the program did not end within a minute";
        break;
      }
      std::this_thread::sleep_for(milliseconds(2));
    }
    Ran ran;
    if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
    ran.out = readFile(".out");
    ran.err = readFile(".err");
    return ran;
  }
  Ran import(const std::vector<std::string>& under = {}, const std::string& out = ".out") {
    std::vector<std::string> argv = under;
    for (const char* argument : {TALVERON_BINARY, "import", "--format", "csv", "in.csv"}) {
      argv.emplace_back(argument);
    }
    return finish(start(argv, out));
  }
  // The names in the directory but the input and the run's own files.
  std::vector<std::string> dataFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      if (name != "in.csv" && name != ".out" && name != ".err") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The CSV of `count` cards, and the card lines they become.
std::pair<std::string, std::string> manyCards(int count) {
  std::string csv = "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n";
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    csv += "Card " + n + ",4000-1111-" + n + ",1/30,Box " + n + ",Town,555-" + n + ",100,1\n";
    lines += "\"Card " + n + "\",\"4000-1111-" + n + "\",\"1/30\",\"Box " + n +
             "\",\"Town\",\"555-" + n + "\",100,1\r\n";
  }
  return {csv, lines};
}

TEST_F(CommandEndingsE2e, ASignalAtAnyMomentOfAnImportLeavesAllTheCardsOrNone) {
  const auto [csv, lines] = manyCards(kCards);
  writeFile("in.csv", csv);
  const std::string all = kOld + lines;
  const std::string summary = std::to_string(kCards) + " cards added\n";

  writeFile("MDX.DAT", kOld);
  const auto begin = steady_clock::now();
  const Ran clean = import();
  const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - begin);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.out, summary);
  ASSERT_TRUE(readFile("MDX.DAT") == all);

  std::mt19937 random{std::random_device{}()};
  int interrupted = 0;
  for (const int signal : {SIGINT, SIGTERM}) {
    for (int run = 0; run < kRuns; ++run) {
      // The moments spread over the whole run: run k falls in the k-th of kRuns parts of it.
      std::uniform_int_distribution<int> within(0, static_cast<int>(took.count()) / kRuns);
      const int ms = static_cast<int>(took.count()) * run / kRuns + within(random);
      SCOPED_TRACE("signal " + std::to_string(signal) + " " + std::to_string(ms) +
                   " ms into an import of " + std::to_string(took.count()) + " ms");
      writeFile("MDX.DAT", kOld);
      const pid_t child = start({TALVERON_BINARY, "import", "--format", "csv", "in.csv"});
      std::this_thread::sleep_for(milliseconds(ms));
      kill(child, signal);
      const Ran ran = finish(child);
      const std::string now = readFile("MDX.DAT");
      EXPECT_EQ(dataFiles(), std::vector<std::string>{"MDX.DAT"});
      if (ran.status == 0) {
        EXPECT_TRUE(now == all) << now.size() << " bytes of " << all.size();
        EXPECT_EQ(ran.out, summary);
        EXPECT_EQ(ran.err, "");
      } else if (ran.signal == signal) {
        // Before the program was far enough to note the signal: it wrote nothing.
        EXPECT_TRUE(now == kOld) << now.size() << " bytes";
      } else {
        EXPECT_EQ(ran.status, 128 + signal);
        EXPECT_TRUE(now == kOld) << now.size() << " bytes";
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, "talveron: interrupted\n");
        ++interrupted;
      }
    }
  }
  // Most of a run goes by before the cards are written: some signals came in time.
  EXPECT_GT(interrupted, 0);
}

TEST_F(CommandEndingsE2e, AFileSizeLimitFailsTheImportWithOneLine) {
  if (!onPath("prlimit")) GTEST_SKIP() << "prlimit is not installed (util-linux)";
  writeFile("in.csv", manyCards(1000).first);
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "MDX.DAT there" : "no MDX.DAT");
    std::filesystem::remove(dir() / "MDX.DAT");
    if (existing) writeFile("MDX.DAT", kOld);
    const Ran ran = import({"prlimit", "--fsize=4096"});
    EXPECT_EQ(ran.status, 1) << ran.signal;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "talveron: cannot write MDX.DAT: File too large\n");
    if (existing) {
      EXPECT_TRUE(readFile("MDX.DAT") == kOld) << readFile("MDX.DAT").size() << " bytes";
      EXPECT_EQ(dataFiles(), std::vector<std::string>{"MDX.DAT"});
    } else {
      EXPECT_EQ(dataFiles(), std::vector<std::string>{});
    }
  }
}

TEST_F(CommandEndingsE2e, ASummaryThatCannotBeWrittenIsAWarningOnceTheCardsAreIn) {
  const auto [csv, lines] = manyCards(3);
  writeFile("in.csv", csv);
  writeFile("MDX.DAT", kOld);
  const Ran ran = import({}, "/dev/full");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err,
            "talveron: warning: cannot write the standard output; the change is made all the "
            "same\n");
  EXPECT_EQ(readFile("MDX.DAT"), kOld + lines);
}

}  // namespace
}  // namespace talveron::e2e
