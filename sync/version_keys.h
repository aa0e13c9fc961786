// The passphrases of the sealed versions a sync command reads (the three versions of a merge all
// sealed, as a rule under one header): one is asked on the terminal and tried on every version,
// and another is asked only for a version it does not open. A key once made for a header is
// used for every version with that header, so scrypt runs once per header, not once per file.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "seal/age_format.h"
#include "seal/passphrase_prompt.h"
#include "seal/secret.h"

namespace talveron {

class VersionKeys {
 public:
  explicit VersionKeys(PassphrasePrompt& prompt) : prompt_(prompt) {}
  VersionKeys(const VersionKeys&) = delete;
  VersionKeys& operator=(const VersionKeys&) = delete;

  // The key that opens `header`: one made before for the same header, or made with a passphrase
  // typed before, or with one asked now ("Passphrase: " the first time, naming the version after
  // that). `version` names the file in that question and in a failure. Throws SyncFailed when
  // the passphrase asked does not open it or none can be asked, and the SealError of a header
  // that no passphrase opens.
  const SealKey& keyFor(const SealHeader& header, const std::string& version);

 private:
  PassphrasePrompt& prompt_;
  std::vector<SecretBytes> typed_;
  std::deque<SealKey> keys_;  // a deque: the keys handed out stay where they are
};

}  // namespace talveron
