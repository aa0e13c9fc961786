/*
 * Runs a program in a forked child on a pseudo-terminal, plays the person who answers its prompts
 * there, and gathers what it wrote to the terminal, standard output and standard error. The parent
 * waits for each prompt before writing its answer, drains the terminal until the program is gone,
 * and only then reaps the child and reads the two output files. Decrypting with age is one such
 * run, with the passphrase as its single answer.
 */
#include "tests/e2e/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

#include "tests/support/terminal_reading.h"

namespace talveron::e2e {
namespace {

// Reads the terminal until `prompt` has appeared in `seen`; false at its end or after a minute.
bool awaitText(int master, std::string& seen, size_t from, const std::string& prompt) {
  return talveron::testing::readTerminalUntil(master, seen, [&](const std::string& text) {
    return text.find(prompt, from) != std::string::npos;
  });
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

TerminalRun runOnTerminal(const std::filesystem::path& directory,
                          const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& answers) {
  const std::filesystem::path out = directory / ".terminal-run.out";
  const std::filesystem::path err = directory / ".terminal-run.err";
  int master = -1;
  // In the child, forkpty has already put descriptors 0, 1 and 2 on the new terminal; 0 stays
  // there, while 1 and 2 are moved to the files below.
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(directory.c_str()) < 0) {
      // _exit skips the exit handlers and stream buffers the child copied from the test process.
      _exit(126);
    }
    execProgram(argv);
  }
  TerminalRun run;
  bool asked = true;
  size_t from = 0;
  for (const auto& [prompt, answer] : answers) {
    asked = awaitText(master, run.terminal, from, prompt);
    if (!asked) break;
    // The next search starts after everything read so far, so a prompt asked twice must appear a
    // second time before its second answer is typed.
    from = run.terminal.size();
    const std::string line = answer + "\n";
    if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      asked = false;
      break;
    }
  }
  // A program still waiting for an answer would keep the terminal open, and the loop below would
  // not end.
  if (!asked) kill(child, SIGKILL);
  // The terminal is read to its end (EIO once the program has gone), so it never blocks on it.
  char buffer[256];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
    run.terminal.append(buffer, static_cast<size_t>(got));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  run.status = asked && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = contents(out);
  run.err = contents(err);
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return run;
}

void execProgram(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  _exit(127);
}

std::optional<std::string> ageDecrypt(const std::filesystem::path& sealed,
                                      std::string_view passphrase) {
  const std::filesystem::path opened = sealed.parent_path() / ".age-opened";
  const TerminalRun run =
      runOnTerminal(sealed.parent_path(), {kAge, "-d", "-o", opened.string(), sealed.string()},
                    {{"passphrase", std::string(passphrase)}});
  std::optional<std::string> plain;
  if (run.status == 0) plain = contents(opened);
  std::error_code ignored;
  std::filesystem::remove(opened, ignored);
  return plain;
}

}  // namespace talveron::e2e
