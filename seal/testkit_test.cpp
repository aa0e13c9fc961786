// The scrypt cases of the published age test kit (each file's
// "expect:" line, its passphrase and its header, copied as they are). The kit's files end in a
// binary payload; the one success case's payload is rebuilt here exactly as the kit builds it
// (its fixed randomness and file key), the other cases must fail before their payload matters.
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "seal/age_format.h"
#include "tests/support/sealed_bytes.h"

namespace talveron {
namespace {

// One case of the kit. `expect` is compared word for word with "success" or with what
// expectationOf returns. `header` runs up to and including the newline of the "---" line, because
// the payload is joined directly behind it.
struct KitCase {
  std::string_view name;
  std::string_view expect;
  std::string_view passphrase;
  std::string_view header;
};

// The kit's header lines; the payloads of the failing cases are left out.
constexpr KitCase kKit[] = {
    {"scrypt", "success", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ 10\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- IOXiQYStkoT1mvZW2tFOqZdhRVvj58egABx/sWfZQbc\n"},
    {"scrypt_no_match", "no match", "wrong",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ 10\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- IOXiQYStkoT1mvZW2tFOqZdhRVvj58egABx/sWfZQbc\n"},
    {"scrypt_work_factor_wrong", "no match", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ 10\n"
     "1hqlaoCUpkgzYI+oTS0p1Nxm9u3Fjib8REjrwp40mRE\n"
     "--- i9lHiMJydkXC7XcQk/j7lrJGmCfzI/L2cfJqGy6jT8I\n"},
    {"scrypt_uppercase", "no match", "password",
     "age-encryption.org/v1\n"
     "-> Scrypt rF0/NwblUHHTpgQgRpe5CQ 10\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- In/TcKP5wDKP14sufF74poPZcpaLVECmfDt0G+yMIs4\n"},
    {"scrypt_double", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ 10\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "-> scrypt GzXG5ofdANo6w3msn3QsIQ 10\n"
     "OveITuwxakv7k2oLnioNYF4Bhgz9KZ36pb098wDoAv8\n"
     "--- a5d+4Ay1evJhoDskIzuTZV9bBgKk4573VZNfuoWJDPE\n"},
    {"scrypt_and_x25519", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> X25519 ajtqAvDEkVNr2B7zUOtq2mAQXDSBlNrVAuM/dKb5sT4\n"
     "U+hKlJ4isweJ9PKG7pgscmG3cPASLgTw7SOBpbZ8x2U\n"
     "-> scrypt 3d9y0G+8q1ffPQ0xJJatIQ 10\n"
     "foZolxuhRSL7IG7oaR+456IzkHtvue7j4mUjh3DB6EI\n"
     "--- yp4Z0lV1LEdkm1+uDCuPUV+9hIXbPKrBXKQ/f5Y03As\n"},
    {"scrypt_work_factor_23", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ 23\n"
     "qW9eVsT0NVb/Vswtw8kPIxUnaYmm9Px1dYmq2+4+qZA\n"
     "--- 38TpQMxQRRNMfmYYpBX6DDrPx4/QY5UmJnhPyVoX/cw\n"},
    {"scrypt_work_factor_leading_plus", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ +10\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- asCGzSHSu5DwU7Y5j+nSrTohKoFNji9uK/3IksXnC4k\n"},
    {"scrypt_work_factor_zero", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ 0\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- a+ZwnySFgU+1ZDOps5Ba45mz9PC/mrkOlb068FfXMS8\n"},
    {"scrypt_work_factor_negative", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ -10\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- 8i2OZ5glMFFnnNyfhPN9VvvEDsJzw/Q8X4th/e7rjC0\n"},
    {"scrypt_work_factor_hex", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CQ 0xa\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- Zhfvm6wXgjB06Uuu4GdFFKOAkvLkoS964+CClpeHSUM\n"},
    {"scrypt_not_canonical_salt", "header failure", "password",
     "age-encryption.org/v1\n"
     "-> scrypt rF0/NwblUHHTpgQgRpe5CR 10\n"
     "gUjEymFKMVXQEKdMMHL24oYexjE3TIC0O0zGSqJ2aUY\n"
     "--- ICTA8viD2DrPbktjxaSm4Pvgd3DKGiJSL/vdStr9MYs\n"},
};

// The 16 bytes wrapped in the success case's header. The payload is encrypted under a key derived
// from them, so the two must agree or the success case stops opening.
constexpr std::string_view kKitFileKey = "YELLOW SUBMARINE";

// The kit's randomness: the ChaCha20 key stream of a fixed key; the salt is its first 16 bytes
// and the payload nonce the next 16.
std::string kitRandomness(size_t size) {
  // Exactly 32 characters, the key length ChaCha20 reads; the call below takes no length for it.
  constexpr std::string_view kKey = "TEST RANDOMNESS TEST RANDOMNESS!";
  const std::array<unsigned char, crypto_stream_chacha20_ietf_NONCEBYTES> nonce{};
  std::string stream(size, '\0');
  // Writes the raw key stream. A longer request begins with the same bytes as a shorter one, so
  // asking for 32 bytes yields the salt followed by the payload nonce.
  crypto_stream_chacha20_ietf(reinterpret_cast<unsigned char*>(stream.data()), size, nonce.data(),
                              reinterpret_cast<const unsigned char*>(kKey.data()));
  return stream;
}

// The kit's payload: the nonce, then "age" as the one and last chunk.
std::string kitPayload() {
  // Of the 32 bytes the first 16 are the salt, already written in the header; substr(16) keeps the
  // other 16.
  const std::string nonce = kitRandomness(32).substr(16);
  const SecretBytes fileKey(kKitFileKey.data(), kKitFileKey.size());
  // The payload key depends on the nonce, so the nonce used here must be the one put in front of
  // the chunk, where the reader finds it.
  const SecretBytes key = deriveKey(fileKey, nonce, "payload");
  std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> chunkNonce{};
  // In age's chunk nonce the first 11 bytes count the chunks and the last byte marks the final
  // one. This first chunk has count 0 and is also the last, so only byte 11 is set.
  chunkNonce[11] = 1;
  constexpr std::string_view kPlain = "age";
  std::string chunk(kPlain.size() + kTagSize, '\0');
  // The tag is written behind the three encrypted bytes, which is why the chunk was sized for
  // both. No additional data is bound in.
  crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(chunk.data()), nullptr,
                                            reinterpret_cast<const unsigned char*>(kPlain.data()),
                                            kPlain.size(), nullptr, 0, nullptr, chunkNonce.data(),
                                            key.data());
  return nonce + chunk;
}

// Turns a failure into the kit's wording. Two failures share "no match", so the table cannot tell
// them apart. No case here expects "HMAC failure" or "payload failure", so a file that gets as far
// as either one fails its test.
std::string_view expectationOf(SealFailure failure) {
  switch (failure) {
    case SealFailure::kNotSealed:
      return "header failure";
    case SealFailure::kNotPassphrase:
    case SealFailure::kWrongPassphrase:
      return "no match";
    case SealFailure::kHeaderChanged:
      return "HMAC failure";
    default:
      return "payload failure";
  }
}

// The salt in the success case's header is the first 16 bytes of the stream in unpadded base64. A
// mismatch here points at the rebuilt randomness, not at the code that opens files.
TEST(AgeTestKit, TheRandomnessIsTheKits) {
  // sodium_init returns 1 when the library is already running, so anything from 0 up is fine.
  ASSERT_GE(sodium_init(), 0);
  EXPECT_EQ(encodeBase64(kitRandomness(16)), "rF0/NwblUHHTpgQgRpe5CQ");
}

TEST(AgeTestKit, EveryScryptCaseEndsAsItsExpectLineSays) {
  // Every case gets the same valid payload, so a failing case has to fail because of its header or
  // passphrase.
  const std::string payload = kitPayload();
  for (const KitCase& kit : kKit) {
    SCOPED_TRACE(kit.name);
    const std::string file = std::string(kit.header) + payload;
    // Stands unless openBytes throws, so a bad file that opens is reported as "success" against
    // its expect line.
    std::string outcome = "success";
    std::string plain;
    SealKey key;
    try {
      plain = std::string(openBytes(file, kit.passphrase, &key).view());
    } catch (const SealError& error) {
      outcome = expectationOf(error.failure);
      EXPECT_FALSE(error.message.empty());
    }
    EXPECT_EQ(outcome, kit.expect);
    if (kit.expect == "success") {
      EXPECT_EQ(plain, "age");
      EXPECT_EQ(key.fileKey.view(), kKitFileKey);
      // The header must come back byte for byte, its last newline included and nothing of the
      // payload.
      EXPECT_EQ(key.header, kit.header);
    }
  }
}

}  // namespace
}  // namespace talveron
