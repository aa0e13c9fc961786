/*
 * Runs the slow key derivation of sealHeader or unlockHeader on a std::async thread, started with
 * signals blocked, while the caller works on. The result, or the exception that stopped it, comes
 * back through the future.
 */
#include "seal/key_derivation_thread.h"

#include "io/blocked_signals.h"

namespace talveron {

HeaderInMaking::HeaderInMaking(const SecretBytes& fileKey, std::string_view passphrase,
                               int workFactor)
    : size_(sealHeaderSize(workFactor)) {
  requireSodium();
  making_ = withSignalsBlocked([&fileKey, passphrase, workFactor] {
    return std::async(std::launch::async, [&fileKey, passphrase, workFactor] {
      return sealHeader(fileKey, passphrase, workFactor);
    });
  });
}

HeaderInMaking::~HeaderInMaking() {
  if (making_.valid()) making_.wait();
}

const std::string& HeaderInMaking::text() {
  // get() leaves the future invalid, so later calls skip it and return the text kept here.
  if (making_.valid()) text_ = making_.get();
  return text_;
}

SealKey unlockHeaderWhile(const SealHeader& header, std::string_view passphrase,
                          const std::function<void()>& meanwhile) {
  // Should `meanwhile` throw, the future waits for the thread as it goes.
  std::future<SealKey> unlocking = withSignalsBlocked([&header, passphrase] {
    return std::async(std::launch::async,
                      [&header, passphrase] { return unlockHeader(header, passphrase); });
  });
  meanwhile();
  // Waits if the derivation is still running, and rethrows what unlockHeader threw.
  return unlocking.get();
}

}  // namespace talveron
