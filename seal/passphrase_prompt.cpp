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
  if (echoOff) os_.setEcho(fd, true);
  // The line end the user typed was not echoed.
  os_.write(fd, "\n", 1);
  os_.close(fd);
  if (!ended) throw PromptClosed{};
  return line;
}

}  // namespace talveron
