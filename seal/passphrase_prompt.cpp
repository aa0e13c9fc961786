#include "seal/passphrase_prompt.h"

#include <fcntl.h>

namespace talveron {
namespace {

// The terminal while a passphrase is typed, given back however the prompt ends (a signal that
// ends the program included): its echo on again, the line end the user typed (which was not
// echoed) written, and closed.
class PromptTerminal {
 public:
  PromptTerminal(Os& os, int fd) : os_(os), fd_(fd) {}
  PromptTerminal(const PromptTerminal&) = delete;
  PromptTerminal& operator=(const PromptTerminal&) = delete;
  ~PromptTerminal() {
    // On the way out after a signal the same signal must not stop this again.
    const Os::InterruptionsHeld held(os_);
    if (echoOff_) os_.setEcho(fd_, true);
    os_.write(fd_, "\n", 1);
    os_.close(fd_);
  }

  void turnEchoOff() { echoOff_ = os_.setEcho(fd_, false) == 0; }

 private:
  Os& os_;
  int fd_;
  bool echoOff_ = false;
};

}  // namespace

SecretBytes TerminalPrompt::ask(std::string_view prompt) {
  const int fd = os_.open("/dev/tty", O_RDWR | O_NOCTTY, 0);
  if (fd < 0) throw PromptClosed{};
  SecretBytes line;
  bool ended = false;
  {
    PromptTerminal terminal(os_, fd);
    os_.write(fd, prompt.data(), prompt.size());
    terminal.turnEchoOff();
    for (;;) {
      unsigned char byte = 0;
      // Ctrl+C or Ctrl+D gives up; the line so far is wiped with it.
      if (os_.read(fd, &byte, 1) != 1 || byte == 3 || byte == 4) break;
      if (byte == '\n' || byte == '\r') {
        ended = true;
        break;
      }
      // Backspace takes back the last byte typed.
      if (byte == 127 || byte == 8) {
        if (!line.empty()) line.resize(line.size() - 1);
        continue;
      }
      line.append(&byte, 1);
    }
  }
  if (!ended) throw PromptClosed{};
  return line;
}

}  // namespace talveron
