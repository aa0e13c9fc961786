#include "seal/key_derivation_thread.h"

#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace talveron {
namespace {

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
