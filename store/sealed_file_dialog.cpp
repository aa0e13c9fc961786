/*
 * Keeps asking for a passphrase until one unwraps the header's file key.
 */
#include "store/sealed_file_dialog.h"

#include "recovery/recovery.h"
#include "seal/key_derivation_thread.h"

namespace talveron {

SealKey unlockWithDialog(SealedFileDialog& dialog, PassphraseQuestion question,
                         const SealHeader& header, const std::function<void()>& meanwhile) {
  for (;;) {
    std::optional<SecretBytes> passphrase = dialog.askPassphrase(question);
    if (!passphrase) throw OperationAbandoned{};
    try {
      // With each new passphrase `meanwhile` runs again, so it must bear being repeated.
      return meanwhile ? unlockHeaderWhile(header, passphrase->view(), meanwhile)
                       : unlockHeader(header, passphrase->view());
    } catch (const SealError& error) {
      // Another passphrase cannot cure any other failure, so those end the loop.
      if (error.failure != SealFailure::kWrongPassphrase) throw;
    }
    question.wrongBefore = true;
  }
}

}  // namespace talveron
