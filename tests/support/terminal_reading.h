// Reading what a program wrote on a pseudo-terminal, from its master side, for the tests that hold
// one (a printer on a terminal device, a prompt on the program's own terminal).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

namespace talveron::testing {

// How a read of the terminal stopped.
enum class TerminalReadEnd { kDone, kEnded, kTimedOut };

// Appends what arrives on `master` to `seen` until `done(seen)` holds, the terminal ends (every
// program on it has gone) or `timeout` has passed.
inline TerminalReadEnd readTerminal(int master, std::string& seen,
                                    const std::function<bool(const std::string&)>& done,
                                    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done(seen)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return TerminalReadEnd::kTimedOut;
    pollfd ready{master, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return TerminalReadEnd::kTimedOut;
    if (polled < 0) return TerminalReadEnd::kEnded;
    char buffer[256];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return TerminalReadEnd::kEnded;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return TerminalReadEnd::kDone;
}

// Appends what arrives on `master` to `seen` until `done(seen)` holds; false at the terminal's end
// or once `timeout` has passed.
inline bool readTerminalUntil(int master, std::string& seen,
                              const std::function<bool(const std::string&)>& done,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  return readTerminal(master, seen, done, timeout) == TerminalReadEnd::kDone;
}

// Appends everything up to the terminal's end to `seen`; false when `timeout` passed first.
inline bool readTerminalToEnd(int master, std::string& seen, std::chrono::milliseconds timeout) {
  const auto never = [](const std::string&) { return false; };
  return readTerminal(master, seen, never, timeout) == TerminalReadEnd::kEnded;
}

}  // namespace talveron::testing
