// The program's memory holds card numbers and passwords: it runs with core dumps off, even when
// the shell that starts it allows them.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/tmux_session.h"

namespace talveron::e2e {
namespace {

// Starts the program with no limit on the size of a core file.
const SessionOptions kCoresAllowed{
    .runUnder = "sh -c 'ulimit -c unlimited && exec \"$0\"'",
};

class CoreDumpsE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (std::system("sh -c 'ulimit -c unlimited' 2>/dev/null") != 0) {
      GTEST_SKIP() << "this account may not raise its core file size limit (ulimit -c)";
    }
  }

  // The files in the working directory whose names start with "core".
  std::vector<std::string> coreFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("core", 0) == 0) found.push_back(name);
    }
    return found;
  }
};

// The soft and hard limits of a process for core files, as /proc/PID/limits shows them.
std::vector<std::string> coreLimits(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Max core file size", 0) != 0) continue;
    std::istringstream words(line.substr(std::string("Max core file size").size()));
    std::string soft;
    std::string hard;
    words >> soft >> hard;
    return {soft, hard};
  }
  return {};
}

TEST_F(CoreDumpsE2e, TheRunningProgramMayWriteNoCoreFile) {
  TmuxSession session(dir(), {}, kCoresAllowed);
  reachMenu(session);
  EXPECT_EQ(coreLimits(session.pid()), (std::vector<std::string>{"0", "0"}));
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
}

TEST_F(CoreDumpsE2e, SigquitLeavesNoCoreFile) {
  // First a process that does dump its core, to see that this machine writes core files into
  // the working directory at all.
  const std::string control =
      "cd '" + dir().string() + "' && sh -c 'ulimit -c unlimited; sleep 30 & kill -QUIT $!; wait'";
  ASSERT_NE(std::system(control.c_str()), -1);
  if (coreFiles().empty()) {
    std::ifstream pattern("/proc/sys/kernel/core_pattern");
    std::string where;
    std::getline(pattern, where);
    GTEST_SKIP() << "this machine writes no core file into the working directory "
                    "(kernel.core_pattern is "
                 << where << ")";
  }
  for (const std::string& name : coreFiles()) std::filesystem::remove(dir() / name);

  TmuxSession session(dir(), {}, kCoresAllowed);
  reachMenu(session);
  session.signal(SIGQUIT);
  EXPECT_EQ(session.waitForExit(), 128 + SIGQUIT) << session.picture();
  EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
  EXPECT_EQ(coreFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace talveron::e2e
