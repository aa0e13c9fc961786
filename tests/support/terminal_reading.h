// Reading what a program wrote on a pseudo-terminal, from its master side, for the tests that hold
// one (a printer on a terminal device, a prompt on the program's own terminal).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace talveron::testing {

// Appends what arrives on `master` to `seen` until `done(seen)` holds; false at the terminal's end
// or once `timeout` has passed.
inline bool readTerminalUntil(int master, std::string& seen,
                              const std::function<bool(const std::string&)>& done,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done(seen)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[256];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

}  // namespace talveron::testing
