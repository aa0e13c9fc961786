#include "store/sealed_file_dialog.h"

#include "recovery/recovery.h"

namespace talveron {

SealKey unlockWithDialog(SealedFileDialog& dialog, PassphraseQuestion question,
                         const SealHeader& header) {
  for (;;) {
    std::optional<SecretBytes> passphrase = dialog.askPassphrase(question);
    if (!passphrase) throw OperationAbandoned{};
    try {
      return unlockHeader(header, passphrase->view());
    } catch (const SealError& error) {
      if (error.failure != SealFailure::kWrongPassphrase) throw;
    }
    question.wrongBefore = true;
  }
}

}  // namespace talveron
