/*
 * Seals generated bytes and opens them again, whole and in pieces, then changes, cuts and extends
 * sealed bytes and expects a refusal. A test usually takes a key from newSealKey with the tiny
 * work factor, seals with sealBytes or a PayloadSealer, and opens with openBytes or a
 * PayloadOpener. A PayloadOpener without a sink stands for the check that only authenticates, and
 * refusal expects both ways to name the same failure. Offsets into sealed bytes are counted as the
 * header, the payload nonce, then chunks of kSealedChunk bytes.
 */
#include "tests/support/sealed_bytes.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "seal/age_format.h"
#include "seal/payload.h"

namespace talveron {
namespace {

// A tiny work factor: the tests are about the format, not the cost of a guess.
constexpr int kQuick = 1;
constexpr std::string_view kPassphrase = "correct horse";
// A full chunk as it lies in the sealed file, its tag included; cuts and damage are placed in
// multiples of it.
constexpr size_t kSealedChunk = kChunkSize + kTagSize;

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is 1792 +
// 1, which is 1 in its low eight bits. Blocks swapped or handed on twice are then likely to show
// in a comparison.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// The check of a file just sealed: its chunks authenticated, nothing decrypted. Throws SealError.
void check(std::string_view sealed) {
  const std::optional<SealHeader> header = parseHeader(sealed);
  // An empty result means the header has not ended yet, which for a whole file means that it was
  // cut short.
  if (!header) throw SealError{SealFailure::kNotSealed, "cut short"};
  const SealKey key = unlockHeader(*header, kPassphrase);
  PayloadOpener opener(key.fileKey, nullptr);
  // What follows the header text starts with the payload nonce, which the opener takes from the
  // stream itself.
  opener.feed(sealed.substr(header->text.size()));
  opener.finish();
}

// Expects the file to be refused with a message, and says how; the check refuses it the same way.
SealFailure refusal(std::string_view sealed) {
  try {
    openBytes(sealed, kPassphrase);
  } catch (const SealError& error) {
    EXPECT_FALSE(error.message.empty());
    try {
      check(sealed);
      // Reached only when check returned; the failure recorded here does not throw, so the handler
      // below is not entered for it.
      ADD_FAILURE() << "the check let it pass";
    } catch (const SealError& checked) {
      EXPECT_EQ(checked.failure, error.failure);
    }
    return error.failure;
  }
  // Reached only when openBytes returned. The test has failed by then, and the value returned
  // merely completes the function.
  ADD_FAILURE() << "opened";
  return SealFailure::kNotSealed;
}

TEST(SealedBytes, RoundTripsAtTheChunkEdges) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  for (const size_t size : {size_t{0}, size_t{1}, kChunkSize - 1, kChunkSize, kChunkSize + 1,
                            3 * kChunkSize, 3 * kChunkSize + 5}) {
    SCOPED_TRACE(size);
    const std::string plain = pattern(size);
    const std::string sealed = sealBytes(key, plain);
    // Rounded up, so kChunkSize bytes make one chunk and kChunkSize + 1 make two. No bytes at all
    // still make one chunk, which holds nothing but its tag.
    const size_t chunks = size == 0 ? 1 : (size + kChunkSize - 1) / kChunkSize;
    EXPECT_EQ(sealed.size(), key.header.size() + kPayloadNonceSize + size + chunks * kTagSize);
    EXPECT_EQ(openBytes(sealed, kPassphrase).view(), plain);
    EXPECT_NO_THROW(check(sealed));
    // plainSizeOf counts the payload nonce but not the header, hence the subtraction.
    EXPECT_EQ(plainSizeOf(sealed.size() - key.header.size()), size);
  }
}

// The opener has to gather the nonce and each chunk across calls to feed. Single bytes split
// everything, 15 stops one byte short of age's 16-byte nonce, and the sizes around kSealedChunk
// make the cuts drift through the chunks. The last size is longer than the payload, so that
// everything arrives in one call.
TEST(SealedBytes, TheOpenerTakesTheFileInAnyPieces) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  const std::string plain = pattern(2 * kChunkSize + 100);
  const std::string payload = sealBytes(key, plain).substr(key.header.size());
  for (const size_t piece : {size_t{1}, size_t{15}, size_t{4096}, kSealedChunk, kSealedChunk + 1,
                             2 * kSealedChunk - 3, 3 * kSealedChunk + 7}) {
    SCOPED_TRACE(piece);
    std::string opened;
    PayloadOpener opener(key.fileKey, [&opened](const unsigned char* bytes, size_t size) {
      opened.append(reinterpret_cast<const char*>(bytes), size);
    });
    PayloadOpener checker(key.fileKey, nullptr);
    for (size_t at = 0; at < payload.size(); at += piece) {
      opener.feed(payload.substr(at, piece));
      checker.feed(payload.substr(at, piece));
    }
    opener.finish();
    EXPECT_EQ(opened, plain);
    EXPECT_NO_THROW(checker.finish());
  }
}

// Chunks are opened a few at a time side by side, yet handed on in order, and none after the
// first one that does not authenticate; the check stops at the same chunk.
TEST(SealedBytes, ChunksAreHandedOnInOrderUpToTheFirstDamagedOne) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  const std::string plain = pattern(11 * kChunkSize + 9);
  const std::string payload = sealBytes(key, plain).substr(key.header.size());
  // The payload has twelve chunks, 0 to 11, so this covers the first chunk, some in the middle and
  // the short last one.
  for (const size_t damaged : {size_t{0}, size_t{3}, size_t{4}, size_t{6}, size_t{11}}) {
    for (const size_t piece : {payload.size(), size_t{256 * 1024}, kSealedChunk - 1}) {
      SCOPED_TRACE(testing::Message() << "chunk " << damaged << ", pieces of " << piece);
      std::string changed = payload;
      // Flips one bit in the sixth byte of the chosen chunk. Even the last chunk, nine bytes and a
      // tag, is long enough for that.
      changed[kPayloadNonceSize + damaged * kSealedChunk + 5] ^= 1;
      std::string opened;
      PayloadOpener opener(key.fileKey, [&opened](const unsigned char* bytes, size_t size) {
        opened.append(reinterpret_cast<const char*>(bytes), size);
      });
      PayloadOpener checker(key.fileKey, nullptr);
      // The refusal may come from feed or only from finish, since the last chunk is known as such
      // only at the end; both calls are therefore under the one expectation.
      const auto feedAll = [&](PayloadOpener& into) {
        for (size_t at = 0; at < changed.size(); at += piece) into.feed(changed.substr(at, piece));
        into.finish();
      };
      EXPECT_THROW(feedAll(opener), SealError);
      EXPECT_THROW(feedAll(checker), SealError);
      // Exactly the chunks before the damaged one: none for chunk 0, three full ones for chunk 3.
      EXPECT_EQ(opened.size(), damaged * kChunkSize);
      EXPECT_TRUE(opened == plain.substr(0, damaged * kChunkSize));
    }
  }
}

TEST(SealedBytes, TheSealerTakesThePlainBytesInAnyPieces) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  // Up to nine full chunks: batches of chunks sealed side by side, whole and cut by the pieces.
  for (const size_t size : {kChunkSize, 3 * kChunkSize + 5, 9 * kChunkSize + 5}) {
    const std::string plain = pattern(size);
    for (const size_t piece : {size_t{1}, size_t{4095}, kChunkSize, kChunkSize + 1,
                               2 * kChunkSize + 7, 5 * kChunkSize + 3, size}) {
      SCOPED_TRACE(testing::Message() << size << " in pieces of " << piece);
      std::string sealed = key.header;
      // The sealer gives out the nonce and the chunks but no header, so the header is put in front
      // by hand.
      PayloadSealer sealer(key.fileKey, [&sealed](std::string_view bytes) { sealed += bytes; });
      for (size_t at = 0; at < size; at += piece)
        sealer.write(std::string_view(plain).substr(at, piece));
      // Without this call the last chunk would be missing: the sealer cannot mark a chunk as last
      // before it knows that no more bytes follow.
      sealer.finish();
      // Only the sizes can be compared, because each sealing draws its own nonce and the bytes
      // differ.
      EXPECT_EQ(sealed.size(), sealBytes(key, plain).size());
      EXPECT_EQ(openBytes(sealed, kPassphrase).view(), plain);
    }
  }
}

TEST(SealedBytes, TheHeaderSizeIsKnownBeforeItIsMade) {
  // One and two digits of work factor.
  for (const int workFactor : {1, 9, 10, 12}) {
    SCOPED_TRACE(workFactor);
    const SecretBytes fileKey = newFileKey();
    const std::string header = sealHeader(fileKey, kPassphrase, workFactor);
    EXPECT_EQ(header.size(), sealHeaderSize(workFactor));
    EXPECT_EQ(unlockHeader(*parseHeader(header), kPassphrase).fileKey.view(), fileKey.view());
  }
}

TEST(SealedBytes, AResealKeepsTheHeaderWithAFreshPayloadNonce) {
  SealKey key;
  const SealKey first = newSealKey(kPassphrase, kQuick);
  // Opening fills `key` with the header and the file key, so sealing again needs no new key
  // derivation.
  openBytes(sealBytes(first, "cards"), kPassphrase, &key);
  EXPECT_EQ(key.header, first.header);
  const std::string a = sealBytes(key, "cards");
  const std::string b = sealBytes(key, "cards");
  EXPECT_EQ(a.substr(0, key.header.size()), b.substr(0, key.header.size()));
  EXPECT_NE(a.substr(key.header.size(), kPayloadNonceSize),
            b.substr(key.header.size(), kPayloadNonceSize));
  EXPECT_EQ(openBytes(b, kPassphrase).view(), "cards");
  // A new key has a new salt and a new file key.
  EXPECT_NE(newSealKey(kPassphrase, kQuick).header, first.header);
}

TEST(SealedBytes, TheDefaultWorkFactorIsAges) {
  const SealKey key = newSealKey(kPassphrase);
  // In age's format the scrypt line of the header ends with the base-2 logarithm of N, so this
  // looks for N = 2^18.
  EXPECT_NE(key.header.find(" 18\n"), std::string::npos) << key.header;
}

TEST(SealedBytes, AWrongPassphraseIsSaid) {
  const std::string sealed = sealBytes(newSealKey(kPassphrase, kQuick), "cards");
  try {
    openBytes(sealed, "wrong");
    FAIL() << "opened";
  } catch (const SealError& error) {
    EXPECT_EQ(error.failure, SealFailure::kWrongPassphrase);
    EXPECT_EQ(error.message, "wrong passphrase");
  }
}

TEST(SealedBytes, EveryChangedByteIsRefused) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  const std::string sealed = sealBytes(key, pattern(300));
  for (size_t at = 0; at < sealed.size(); ++at) {
    // The lowest and the highest bit: the first often turns a header character into another valid
    // one, the second takes it out of ASCII.
    for (const unsigned char flip :
         {static_cast<unsigned char>(0x01), static_cast<unsigned char>(0x80)}) {
      std::string changed = sealed;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      SCOPED_TRACE(at);
      const SealFailure failure = refusal(changed);
      // Past the header, a changed nonce gives another stream key and a changed chunk fails its
      // tag, so both count as damage. In the header the failure depends on which byte was hit, and
      // only the refusal is asked for.
      if (at >= key.header.size()) {
        EXPECT_EQ(failure, SealFailure::kDamaged);
      }
    }
  }
}

TEST(SealedBytes, ACutAtAnyChunkBoundaryOrInsideAChunkIsRefused) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  const std::string sealed = sealBytes(key, pattern(3 * kChunkSize));
  const size_t payload = key.header.size() + kPayloadNonceSize;
  // Cuts before and at the end of the header, inside and after the nonce, after one and two whole
  // chunks, inside the third, and one byte before the end.
  for (const size_t size : {size_t{0}, key.header.size() - 1, key.header.size(), payload - 1,
                            payload, payload + kSealedChunk, payload + 2 * kSealedChunk,
                            payload + 2 * kSealedChunk + 100, sealed.size() - 1}) {
    SCOPED_TRACE(size);
    refusal(std::string_view(sealed).substr(0, size));
  }
  // The chunk that remains is whole and authentic but was sealed as one with more to follow, which
  // is how the cut is told from damage.
  EXPECT_EQ(refusal(std::string_view(sealed).substr(0, payload + kSealedChunk)),
            SealFailure::kTruncated);
}

TEST(SealedBytes, BytesAfterTheLastChunkAreRefused) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  const std::string full = sealBytes(key, pattern(kChunkSize));
  const std::string other = sealBytes(key, pattern(50));
  // A chunk of another sealing, or a copy of the last one, after the end.
  EXPECT_EQ(refusal(full + other.substr(key.header.size() + kPayloadNonceSize)),
            SealFailure::kTrailingData);
  EXPECT_EQ(refusal(full + full.substr(full.size() - kSealedChunk)), SealFailure::kTrailingData);
  // The short chunk leaves room for the extra byte, which is read as part of it, so no particular
  // failure is asked for here.
  refusal(sealBytes(key, "short") + "x");
}

TEST(SealedBytes, AnEmptyLastChunkAfterAFullOneIsRefused) {
  const SealKey key = newSealKey(kPassphrase, kQuick);
  // A full chunk sealed as one in the middle (more bytes follow it)...
  std::string sealed = key.header;
  PayloadSealer sealer(key.fileKey, [&sealed](std::string_view bytes) { sealed += bytes; });
  sealer.write(pattern(kChunkSize));
  sealer.write("x");
  sealer.finish();
  ASSERT_EQ(openBytes(sealed, kPassphrase).size(), kChunkSize + 1);
  // ...then, in place of the last chunk, an empty one sealed by hand as the second and last.
  const std::string nonce = sealed.substr(key.header.size(), kPayloadNonceSize);
  const SecretBytes streamKey = deriveKey(key.fileKey, nonce, "payload");
  // In age's payload the chunk nonce is an eleven-byte big-endian counter and then a flag for the
  // last chunk. Byte 10 set to 1 is the second chunk, byte 11 set to 1 marks it as last.
  std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> chunkNonce{};
  chunkNonce[10] = 1;
  chunkNonce[11] = 1;
  std::string empty(kTagSize, '\0');
  // With no plain bytes the output is the tag alone, which is why kTagSize bytes are enough.
  crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(empty.data()), nullptr,
                                            nullptr, 0, nullptr, 0, nullptr, chunkNonce.data(),
                                            streamKey.data());
  // Takes off the last chunk, the single byte "x" and its tag, and leaves the full chunk sealed as
  // a middle one.
  sealed.resize(sealed.size() - kTagSize - 1);
  EXPECT_EQ(refusal(sealed), SealFailure::kTruncated);
  // The added chunk has the right key, counter and flag, so its tag fits. It is refused for being
  // empty after a full chunk; otherwise the same plain bytes could be sealed in two forms.
  EXPECT_EQ(refusal(sealed + empty), SealFailure::kDamaged);
}

}  // namespace
}  // namespace talveron
