#include "screen/secret_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace talveron {
namespace {

// The object's own bytes, where its text is kept.
std::string_view storageOf(const SecretText& secret) {
  return {reinterpret_cast<const char*>(&secret), sizeof secret};
}

TEST(SecretText, HoldsTheTextUntilItIsWipedAndThenNoByteOfIt) {
  SecretText secret;
  secret.assign("Pa55-w0rd:QX");
  EXPECT_EQ(secret.view(), "Pa55-w0rd:QX");
  EXPECT_NE(storageOf(secret).find("Pa55-w0rd:QX"), std::string_view::npos);
  // A shorter text replaces a longer one without leaving its tail behind.
  secret.assign("ab");
  EXPECT_EQ(secret.view(), "ab");
  EXPECT_EQ(storageOf(secret).find("w0rd"), std::string_view::npos);
  secret.wipe();
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(storageOf(secret).find_first_not_of('\0'), std::string_view::npos);
}

TEST(SecretText, ATextLongerThanItsRoomIsCut) {
  SecretText secret;
  secret.assign(std::string(SecretText::kCapacity + 300, 'k'));
  EXPECT_EQ(secret.view(), std::string(SecretText::kCapacity, 'k'));
  EXPECT_FALSE(secret.append("k"));
}

// Backspace in a passphrase takes back a whole UTF-8 character.
TEST(SecretText, TheLastCharacterGoesWithAllItsBytes) {
  SecretText secret;
  ASSERT_TRUE(secret.append("a\xc3\xa9\xf0\x9f\x92\xb3"));
  secret.dropLastCharacter();
  EXPECT_EQ(secret.view(), "a\xc3\xa9");
  secret.dropLastCharacter();
  EXPECT_EQ(secret.view(), "a");
  secret.dropLastCharacter();
  secret.dropLastCharacter();
  EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace talveron
