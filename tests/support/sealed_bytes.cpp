/*
 * Drives the streaming sealer and opener over whole strings: each passes its output to a callback
 * that appends to one buffer, and the header's text stands in front of the payload.
 */
#include "tests/support/sealed_bytes.h"

#include <optional>

#include "seal/payload.h"

namespace talveron {

SealKey newSealKey(std::string_view passphrase, int workFactor) {
  SealKey sealed{newFileKey(), ""};
  sealed.header = sealHeader(sealed.fileKey, passphrase, workFactor);
  return sealed;
}

std::string sealBytes(const SealKey& key, std::string_view plain) {
  std::string sealed = key.header;
  PayloadSealer sealer(key.fileKey, [&sealed](std::string_view bytes) { sealed += bytes; });
  sealer.write(plain);
  sealer.finish();
  return sealed;
}

SecretBytes openBytes(std::string_view sealed, std::string_view passphrase, SealKey* key) {
  const std::optional<SealHeader> header = parseHeader(sealed);
  if (!header) throw SealError{SealFailure::kNotSealed, "not a sealed card file: it is cut short"};
  SealKey unlocked = unlockHeader(*header, passphrase);
  SecretBytes plain;
  PayloadOpener opener(unlocked.fileKey, [&plain](const unsigned char* bytes, size_t size) {
    plain.append(bytes, size);
  });
  // The payload begins right after the header's text, so exactly that many bytes are skipped.
  opener.feed(sealed.substr(header->text.size()));
  opener.finish();
  // Handed over only after finish() has returned, so an opening that throws leaves the caller's
  // key as it was.
  if (key != nullptr) *key = std::move(unlocked);
  return plain;
}

}  // namespace talveron
