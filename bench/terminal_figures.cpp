// Figures of the real program on a pseudo-terminal of 80x25: the time from start to the first
// frame of the title, the bytes sent to the terminal for one character typed into an entry, the
// CPU used while it waits at the menu, and its peak memory. Prints one line per figure.
//
//   talveron_figures BINARY [IDLE_SECONDS]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
  pid_t pid = -1;
  int master = -1;
  std::string output;  // everything the program wrote to its terminal
};

Program start(const char* binary) {
  Program program;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  program.pid = forkpty(&program.master, nullptr, nullptr, &size);
  if (program.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  return program;
}

// Reads what the program writes for up to `milliseconds`, or until `text` has appeared.
bool collect(Program& program, int milliseconds, const std::string& text = "") {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (!text.empty() && program.output.find(text) != std::string::npos) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return text.empty();
    struct pollfd fd {
      program.master, POLLIN, 0
    };
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(program.master, buffer, sizeof buffer);
    if (n <= 0) return false;
    program.output.append(buffer, static_cast<size_t>(n));
  }
}

void send(Program& program, const std::string& keys) {
  if (write(program.master, keys.data(), keys.size()) < 0) std::perror("write");
}

double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long peakKilobytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BINARY [IDLE_SECONDS]\n", argv[0]);
    return 2;
  }
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
  const auto started = Clock::now();
  Program program = start(argv[1]);
  if (!collect(program, 5000, "\xE2\x95\x94")) {  // the first corner of the title box
    std::fprintf(stderr, "no title frame\n");
    return 1;
  }
  const double firstFrameMs =
      std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  if (!collect(program, 5000, "continue")) return 1;
  send(program, " ");
  if (!collect(program, 5000, "Data File:")) return 1;
  collect(program, 200);
  const size_t before = program.output.size();
  send(program, "A");
  collect(program, 300);
  const size_t typedBytes = program.output.size() - before;
  send(program, ":\r");
  if (!collect(program, 5000, "Exit Program")) return 1;
  collect(program, 300);
  const double cpuBefore = cpuSeconds(program.pid);
  collect(program, idleSeconds * 1000);
  const double idleCpu = (cpuSeconds(program.pid) - cpuBefore) / idleSeconds * 100.0;
  const long peak = peakKilobytes(program.pid);
  send(program, "8");
  int status = 0;
  collect(program, 1000);
  waitpid(program.pid, &status, 0);

  std::printf("first frame of the title: %.1f ms (target under 50 ms)\n", firstFrameMs);
  std::printf("bytes sent for one typed character: %zu (target about 40 or fewer)\n", typedBytes);
  std::printf("CPU while idle at the menu for %d s: %.2f %% of one core (target under 1 %%)\n",
              idleSeconds, idleCpu);
  std::printf("peak memory: %.1f MiB (target under 16 MiB)\n", static_cast<double>(peak) / 1024);
  std::printf("exit status after menu choice 8: %d\n",
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
