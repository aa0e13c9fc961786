/*
 * Checks that PlainDigest depends on the bytes and the key but not on how the bytes are cut, and
 * that HeaderInMaking gives a header of the announced size that unlocks the file key.
 */
#include "seal/sealed_file.h"

#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace talveron {
namespace {

// A new digest for each call, since finish() uses one up. Pieces of 4097 cut the 100000 bytes into
// 24 full parts and one of 1672.
std::string digestOf(const PlainDigest& keyed, std::string_view bytes, size_t piece) {
  PlainDigest digest = PlainDigest::sameKeyAs(keyed);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const std::string_view part = bytes.substr(at, piece);
    digest.add(reinterpret_cast<const unsigned char*>(part.data()), part.size());
  }
  return digest.finish();
}

TEST(PlainDigest, AgreesOnTheSameBytesInAnyPiecesAndOnNothingElse) {
  const PlainDigest keyed;
  const std::string bytes(100000, 'c');
  const std::string whole = digestOf(keyed, bytes, bytes.size());
  EXPECT_EQ(digestOf(keyed, bytes, 1), whole);
  EXPECT_EQ(digestOf(keyed, bytes, 4097), whole);
  std::string changed = bytes;
  changed[77777] = 'd';
  EXPECT_NE(digestOf(keyed, changed, bytes.size()), whole);
  // The bytes are all 'c', so this input differs from the whole in length alone.
  EXPECT_NE(digestOf(keyed, std::string_view(bytes).substr(1), bytes.size()), whole);
  // Another key, another digest: nobody without the key can make bytes agree.
  EXPECT_NE(digestOf(PlainDigest(), bytes, bytes.size()), whole);
}

TEST(HeaderInMaking, GivesTheHeaderOfItsSizeThatUnlocksTheFileKey) {
  const SecretBytes fileKey = newFileKey();
  HeaderInMaking header(fileKey, "words", 10);
  const std::string text = header.text();
  EXPECT_EQ(text.size(), header.size());
  EXPECT_EQ(unlockHeader(*parseHeader(text), "words").fileKey.view(), fileKey.view());
  // Asked again (a rewrite tried once more), the same header.
  EXPECT_EQ(header.text(), text);
}

}  // namespace
}  // namespace talveron
