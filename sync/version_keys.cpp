/*
 * Finds the key for a sealed header by the cheapest way first: a key already made, then the
 * passphrases already typed, then one new question. Keys and passphrases are kept for later calls.
 */
#include "sync/version_keys.h"

#include <optional>

#include "sync/sync_failed.h"

namespace talveron {
namespace {

// The key `passphrase` opens for `header`, or nothing when it is not that file's passphrase.
std::optional<SealKey> tryPassphrase(const SealHeader& header, const SecretBytes& passphrase) {
  try {
    return unlockHeader(header, passphrase.view());
  } catch (const SealError& error) {
    // Any other failure leaves keyFor at once, with no further passphrase tried or asked for.
    if (error.failure != SealFailure::kWrongPassphrase) throw;
    return std::nullopt;
  }
}

}  // namespace

const SealKey& VersionKeys::keyFor(const SealHeader& header, const std::string& version) {
  for (const SealKey& key : keys_) {
    if (key.header == header.text) return key;
  }
  for (const SecretBytes& passphrase : typed_) {
    if (std::optional<SealKey> key = tryPassphrase(header, passphrase)) {
      return keys_.emplace_back(std::move(*key));
    }
  }
  try {
    typed_.push_back(
        prompt_.ask(typed_.empty() ? "Passphrase: " : "Passphrase for " + version + ": "));
  } catch (const PromptClosed&) {
    throw SyncFailed{version +
                     " is sealed, and no passphrase was typed: it is read from the terminal "
                     "(/dev/tty)"};
  }
  // The passphrase stays in typed_ even if it fails here, so a later call tries it too.
  std::optional<SealKey> key = tryPassphrase(header, typed_.back());
  if (!key) throw SyncFailed{version + ": wrong passphrase"};
  return keys_.emplace_back(std::move(*key));
}

}  // namespace talveron
