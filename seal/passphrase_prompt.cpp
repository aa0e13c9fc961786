#include "seal/passphrase_prompt.h"

#include <fcntl.h>

namespace talveron {

SecretBytes TerminalPrompt::ask(std::string_view prompt) {
  const int fd = os_.open("/dev/tty", O_RDWR | O_NOCTTY, 0);
  if (fd < 0) throw PromptClosed{};
  os_.write(fd, prompt.data(), prompt.size());
  const bool echoOff = os_.setEcho(fd, false) == 0;
  SecretBytes line;
  bool ended = false;
  for (;;) {
    unsigned char byte = 0;
    if (os_.read(fd, &byte, 1) != 1) break;
    if (byte == '\n' || byte == '\r') {
      ended = true;
      break;
    }
    line.append(&byte, 1);
  }
  if (echoOff) os_.setEcho(fd, true);
  // The line end the user typed was not echoed.
  os_.write(fd, "\n", 1);
  os_.close(fd);
  if (!ended) throw PromptClosed{};
  return line;
}

}  // namespace talveron
