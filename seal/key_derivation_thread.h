// The scrypt key derivation of a header, which takes most of a second, on a thread of its own
// while the caller goes on with the work that does not need its key.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <string_view>

#include "seal/age_format.h"
#include "seal/secret.h"

namespace talveron {

// The header of a new seal, made on a thread of its own from the moment the passphrase is known:
// its key derivation takes most of a second, and sealing the payload under the file key does not
// wait for it. The passphrase and the file key must outlive this object.
class HeaderInMaking {
 public:
  HeaderInMaking(const SecretBytes& fileKey, std::string_view passphrase, int workFactor);
  HeaderInMaking(const HeaderInMaking&) = delete;
  HeaderInMaking& operator=(const HeaderInMaking&) = delete;
  // Waits for the thread, whatever became of the work that was done meanwhile.
  ~HeaderInMaking();

  // Its length, known at once.
  size_t size() const { return size_; }
  // The header, once it is made; rethrows what stopped its making.
  const std::string& text();

 private:
  size_t size_;
  std::future<std::string> making_;
  std::string text_;
};

// Unlocks the header as unlockHeader does, the key derivation on a thread of its own while
// `meanwhile` runs on the caller's: the work an opening can do before it has the key. Throws
// SealError, or what `meanwhile` throws once the derivation is over.
SealKey unlockHeaderWhile(const SealHeader& header, std::string_view passphrase,
                          const std::function<void()>& meanwhile);

}  // namespace talveron
