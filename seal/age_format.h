// The age v1 file format (age-encryption.org/v1) for one passphrase recipient: the header with
// its single scrypt stanza and its MAC, and the keys derived from the file key. Every primitive
// is libsodium's but scrypt (seal/scrypt.h); this file holds only the format's framing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "seal/secret.h"

namespace talveron {

inline constexpr size_t kFileKeySize = 16;
inline constexpr size_t kPayloadNonceSize = 16;
inline constexpr size_t kChunkSize = 64 * 1024;
inline constexpr size_t kTagSize = 16;
// log2 of scrypt's N when sealing (age's default), and the largest a file may ask for when
// opening (age refuses more, as it would take very long and much memory).
inline constexpr int kDefaultWorkFactor = 18;
inline constexpr int kMaxWorkFactor = 22;

enum class SealFailure {
  kNotSealed,        // the header is not a well-formed age header
  kNotPassphrase,    // an age file, but not sealed with a passphrase
  kWrongPassphrase,  // the passphrase does not open the file key
  kHeaderChanged,    // the file key opened but the header MAC does not match
  kDamaged,          // a chunk of the payload does not authenticate
  kTruncated,        // the payload ends before its last chunk
  kTrailingData,     // bytes follow the last chunk
};

// A refusal to open a sealed file, with the words the user is shown.
struct SealError {
  SealFailure failure;
  std::string message;
};

// A parsed header. Every field is what the file says; nothing here is secret.
struct SealHeader {
  std::string text;         // the header's bytes, version line through the MAC line's end
  size_t macInputSize = 0;  // the bytes the MAC covers: through the "---" of the MAC line
  std::string salt;         // 16 bytes
  int workFactor = 0;       // log2 of scrypt's N
  std::string body;         // the wrapped file key, 32 bytes
  std::string mac;          // 32 bytes
};

// Reads the header at the start of `bytes`. Nothing while `bytes` ends before the header does
// (read more and call again); throws SealError for a header that is not acceptable.
std::optional<SealHeader> parseHeader(std::string_view bytes);

// What sealing a file again needs: the file key and the header that wraps it. A reseal writes
// the same header, so it needs no key derivation and no passphrase.
struct SealKey {
  SecretBytes fileKey;
  std::string header;
};

// Unwraps the file key with the passphrase and checks the header MAC; throws SealError.
SealKey unlockHeader(const SealHeader& header, std::string_view passphrase);

// A new seal's key, for a caller that seals the payload while the header's key derivation runs:
// a random file key, and a header wrapping it under a fresh random salt.
SecretBytes newFileKey();
std::string sealHeader(const SecretBytes& fileKey, std::string_view passphrase, int workFactor);
// The length of every header sealHeader makes for the work factor: each field has a fixed size.
size_t sealHeaderSize(int workFactor);

// HKDF-SHA-256 (extract and expand) with a 32-byte output, from HMAC-SHA-256.
SecretBytes deriveKey(const SecretBytes& secret, std::string_view salt, std::string_view info);

// Base64 of the standard alphabet without padding, as the header writes it.
std::string encodeBase64(std::string_view bytes);
// The bytes of canonical unpadded base64, or nothing for any other text.
std::optional<std::string> decodeBase64(std::string_view text);
// The same for base64 with "=" padding, as the armored form uses it.
std::optional<std::string> decodePaddedBase64(std::string_view text);

}  // namespace talveron
