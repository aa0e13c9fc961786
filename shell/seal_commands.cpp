/*
 * Runs the seal and unseal commands outside the screens. Both entry points build a CommandRun and
 * go through runSealCommandIn, which resolves the data path, points a CardStore at it and converts
 * one way or the other. Refusals and seal errors become CommandFailed, which runSealCommand leaves
 * to its caller and sealCommandStatus turns into an exit status.
 */
#include "shell/seal_commands.h"

#include <iostream>

#include "cli/card_source.h"
#include "cli/command_data_path.h"
#include "cli/command_run.h"
#include "store/card_store.h"
#include "store/seal_conversion.h"

namespace talveron {
namespace {

// Sealing asks twice, so a mistyped passphrase cannot lock the cards away.
SecretBytes askNewPassphrase(PassphrasePrompt& prompt) {
  try {
    SecretBytes passphrase = prompt.ask("Passphrase: ");
    // Checked before the second question, so an empty passphrase is refused after one prompt.
    if (passphrase.empty()) throw CommandFailed{"an empty passphrase seals nothing"};
    const SecretBytes again = prompt.ask("Passphrase again: ");
    if (again.view() != passphrase.view()) throw CommandFailed{"the passphrases differ"};
    return passphrase;
  } catch (const PromptClosed&) {
    throw CommandFailed{"no passphrase: it is read from the terminal (/dev/tty)"};
  }
}

void runSealCommandIn(const SealCommand& command, MenuChoice& choice, PassphrasePrompt& prompt) {
  Os& os = choice.os();
  const CommandDataPath dataPath = commandDataPath(os, command.dataPath);
  if (!dataPath.refusal.empty()) throw CommandFailed{dataPath.refusal};
  CardStore store(os);
  store.setDataPath(dataPath.path);
  CommandCardFile dialog(store, prompt, std::cerr);
  try {
    if (command.seal) {
      // The passphrase goes in as a callback, so sealCardFile decides when the user is asked.
      sealCardFile(
          choice, store, [&] { return askNewPassphrase(prompt); }, command.workFactor);
    } else {
      unsealCardFile(choice, store, dialog);
    }
  } catch (const ConversionRefused& refused) {
    throw CommandFailed{refused.line};
  } catch (const SealError& error) {
    throw CommandFailed{store.sealedFile() + ": " + error.message};
  }
}

}  // namespace

// The conversion works on the disk itself: no card file is picked for it, it makes one.
void runSealCommand(const SealCommand& command, Os& os, PassphrasePrompt& prompt) {
  CommandRun run(os, std::cout, std::cerr);
  runSealCommandIn(command, run.choice(), prompt);
}

int sealCommandStatus(const SealCommand& command, Os& os, PassphrasePrompt& prompt) {
  CommandRun run(os, std::cout, std::cerr);
  return run.status([&] {
    runSealCommandIn(command, run.choice(), prompt);
    // Reached only when nothing was thrown; the status of a failure comes from run.status.
    return 0;
  });
}

}  // namespace talveron
