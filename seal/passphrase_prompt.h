// Where a passphrase comes from: the terminal, asked without echo, or a script in the tests.
#pragma once

#include <string_view>

#include "io/os.h"
#include "seal/secret.h"

namespace talveron {

class PassphrasePrompt {
 public:
  virtual ~PassphrasePrompt() = default;
  // The line typed after `prompt`, without its line end; throws PromptClosed when nothing can be
  // read (no terminal, or its end).
  virtual SecretBytes ask(std::string_view prompt) = 0;
};

struct PromptClosed {};

// Asks on /dev/tty, the controlling terminal, never standard input: a passphrase is typed by a
// person, not piped. Echo is off while it is typed and back on afterwards.
class TerminalPrompt : public PassphrasePrompt {
 public:
  explicit TerminalPrompt(Os& os) : os_(os) {}
  SecretBytes ask(std::string_view prompt) override;

 private:
  Os& os_;
};

}  // namespace talveron
