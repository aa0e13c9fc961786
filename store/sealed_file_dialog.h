// What the card store needs from whoever uses it when the card file is sealed: a passphrase, and
// a way to tell the user that the sealed file cannot be opened, or that its cards could not be
// kept out of swap. The screens ask in a box and tell on the bottom row; the commands ask on the
// terminal and write one line on standard error. The store draws and prints nothing itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "seal/age_format.h"
#include "seal/secret.h"

namespace talveron {

// Why the passphrase is asked.
enum class PassphraseFor {
  kOpening,          // the sealed card file is opened for the first time
  kSealedMeanwhile,  // the card file was plain and has been sealed since
  kSealedAgain,      // the file was sealed again under another passphrase since it was opened
};

struct PassphraseQuestion {
  std::string file;  // the sealed file, MDX.AGE of the data path
  PassphraseFor why = PassphraseFor::kOpening;
  bool wrongBefore = false;  // the passphrase typed last did not open it
  // Going back would lose what the operation already holds (cards typed): "" when nothing.
  std::string atStake;
};

class SealedFileDialog {
 public:
  virtual ~SealedFileDialog() = default;
  // A passphrase typed for the question; nothing when the user gave up (the operation is then
  // given up, leaving every file as it was). May throw to end the operation its own way.
  virtual std::optional<SecretBytes> askPassphrase(const PassphraseQuestion& question) = 0;
  // The sealed file cannot be opened (damaged, not a sealed file, a work factor too high): tells
  // the user and gives the operation up by throwing.
  [[noreturn]] virtual void refuse(const std::string& file, const SealError& error) = 0;
  // The plain cards could not all be locked in memory (the limit on locked memory is too low):
  // tells the user, and the operation goes on. The store tells this once.
  virtual void tellNotLocked() = 0;
};

// Asks through the dialog until a passphrase opens `header`: the file key, with the header.
// Giving up throws OperationAbandoned; a header no passphrase can open (a work factor too high)
// throws its SealError. With `meanwhile`, each key derivation runs on a thread of its own while
// `meanwhile` runs (unlockHeaderWhile).
SealKey unlockWithDialog(SealedFileDialog& dialog, PassphraseQuestion question,
                         const SealHeader& header, const std::function<void()>& meanwhile = {});

}  // namespace talveron
