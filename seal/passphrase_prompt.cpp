#include "seal/passphrase_prompt.h"

#include <fcntl.h>
#include <sodium.h>
#include <termios.h>

#include <cstring>

namespace talveron {
namespace {

// The controlling terminal for one prompt: its own modes are put back, and the line end the user
// typed (not echoed) is written, however the prompt ends (a termination signal included).
class PromptTerminal {
 public:
  explicit PromptTerminal(Os& os) : os_(os), fd_(os.open("/dev/tty", O_RDWR | O_NOCTTY, 0)) {
    saved_ = fd_ >= 0 && os_.terminalModes(fd_, &modes_) == 0;
  }
  PromptTerminal(const PromptTerminal&) = delete;
  PromptTerminal& operator=(const PromptTerminal&) = delete;
  ~PromptTerminal() {
    if (fd_ < 0) return;
    // On the way out after a signal the same signal must not stop this again.
    const Os::InterruptionsHeld held(os_);
    if (saved_) os_.setTerminalModes(fd_, modes_);
    os_.write(fd_, "\n", 1);
    os_.close(fd_);
  }
  int fd() const { return fd_; }
  bool saved() const { return saved_; }
  const struct termios& modes() const { return modes_; }

 private:
  Os& os_;
  int fd_;
  struct termios modes_ {};
  bool saved_ = false;
};

// The terminal's line discipline edits the line as in any other program (Backspace takes back a
// whole UTF-8 character, Ctrl+U the line, Ctrl+W a word; Ctrl+C interrupts), without showing it.
// Set before the prompt is written, discarding type-ahead, so nothing typed after the prompt
// appears is ever echoed or thrown away.
void typeUnseen(Os& os, int fd, const struct termios& saved) {
  struct termios unseen = saved;
  unseen.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  unseen.c_lflag |= ICANON | ISIG | IEXTEN;
  unseen.c_iflag |= IUTF8;
  os.setTerminalModesDiscardingInput(fd, unseen);
}

// Reads up to the line end; false at the end of the input (Ctrl+D on an empty line, no terminal).
bool readLine(Os& os, int fd, SecretBytes& line) {
  unsigned char block[256];
  for (;;) {
    // The wait notices a termination signal (Ctrl+C): it ends the prompt and the modes go back.
    if (os.waitReadable(fd) < 0) return false;
    const ssize_t n = os.read(fd, block, sizeof block);
    if (n <= 0) return false;
    const size_t count = static_cast<size_t>(n);
    const void* end = std::memchr(block, '\n', count);
    const size_t kept = end == nullptr
                            ? count
                            : static_cast<size_t>(static_cast<const unsigned char*>(end) - block);
    line.append(block, kept);
    sodium_memzero(block, sizeof block);
    if (end != nullptr) return true;
  }
}

}  // namespace

SecretBytes TerminalPrompt::ask(std::string_view prompt) {
  const PromptTerminal terminal(os_);
  if (terminal.fd() < 0) throw PromptClosed{};
  if (terminal.saved()) typeUnseen(os_, terminal.fd(), terminal.modes());
  os_.write(terminal.fd(), prompt.data(), prompt.size());
  SecretBytes line;
  if (!readLine(os_, terminal.fd(), line)) throw PromptClosed{};
  return line;
}

}  // namespace talveron
