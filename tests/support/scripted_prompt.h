// A passphrase prompt that answers from a script, and keeps what it was asked.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "seal/passphrase_prompt.h"

namespace talveron::testing {

class ScriptedPrompt : public PassphrasePrompt {
 public:
  // No lines: the prompt is closed, as without a terminal.
  explicit ScriptedPrompt(std::vector<std::string> lines = {})
      : lines_(lines.begin(), lines.end()) {}
  SecretBytes ask(std::string_view prompt) override {
    ++asked_;
    prompts_.emplace_back(prompt);
    if (lines_.empty()) throw PromptClosed{};
    SecretBytes line(lines_.front().data(), lines_.front().size());
    lines_.pop_front();
    return line;
  }
  int asked() const { return asked_; }
  const std::vector<std::string>& prompts() const { return prompts_; }

 private:
  std::deque<std::string> lines_;
  int asked_ = 0;
  std::vector<std::string> prompts_;
};

}  // namespace talveron::testing
