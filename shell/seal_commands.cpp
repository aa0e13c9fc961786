#include "shell/seal_commands.h"

#include <cstdio>

#include "cli/card_source.h"
#include "io/control_bytes.h"
#include "io/data_path.h"
#include "store/card_store.h"
#include "store/seal_conversion.h"

namespace talveron {
namespace {

// Sealing asks twice, so a mistyped passphrase cannot lock the cards away.
SecretBytes askNewPassphrase(PassphrasePrompt& prompt) {
  try {
    SecretBytes passphrase = prompt.ask("Passphrase: ");
    if (passphrase.empty()) throw CommandFailed{"an empty passphrase seals nothing"};
    const SecretBytes again = prompt.ask("Passphrase again: ");
    if (again.view() != passphrase.view()) throw CommandFailed{"the passphrases differ"};
    return passphrase;
  } catch (const PromptClosed&) {
    throw CommandFailed{"no passphrase: it is read from the terminal (/dev/tty)"};
  }
}

}  // namespace

void runSealCommand(const SealCommand& command, Os& os, PassphrasePrompt& prompt) {
  const CommandDataPath dataPath = commandDataPath(os, command.dataPath);
  if (!dataPath.refusal.empty()) throw CommandFailed{dataPath.refusal};
  CardStore store(os);
  store.setDataPath(dataPath.path);
  CommandCardFile dialog(store, prompt);
  CommandLineFailures failures;
  Recovery recovery(failures);
  // The conversion works on the disk itself: no card file is picked for it, it makes one.
  MenuChoice choice(os, recovery);
  try {
    if (command.seal) {
      sealCardFile(
          choice, store, [&] { return askNewPassphrase(prompt); }, command.workFactor);
    } else {
      unsealCardFile(choice, store, dialog);
    }
  } catch (const ConversionRefused& refused) {
    throw CommandFailed{refused.line};
  } catch (const SealError& error) {
    throw CommandFailed{escapeControlBytes(store.sealedFile()) + ": " + error.message};
  }
}

int sealCommandStatus(const SealCommand& command, Os& os, PassphrasePrompt& prompt) {
  try {
    runSealCommand(command, os, prompt);
    return 0;
  } catch (const CommandFailed& failure) {
    std::fprintf(stderr, "talveron: %s\n", failure.line.c_str());
    return 1;
  }
}

}  // namespace talveron
