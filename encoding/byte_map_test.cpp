/*
 * Checks encodeByte and decodeByte against modulo formulas written another way, then uses them as
 * the reference for shiftBytes. The scalar tests run over a handful of shifts, the block test over
 * every shift from 1 to 255. A failure in the block test alone therefore points at the block
 * mapper or its ByteShift values.
 */
#include "encoding/byte_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talveron {
namespace {

// Both ends of the range of shifts and values between; 0 is no valid shift.
constexpr int kShifts[] = {1, 32, 34, 200, 255};

TEST(EncodingByteMap, EncodesIntoOneToTwoFiftyFiveForEveryByte) {
  for (const int p : kShifts) {
    const auto shift = static_cast<uint8_t>(p);
    std::set<int> values;
    for (int c = 0; c < 256; ++c) {
      const int e = encodeByte(static_cast<uint8_t>(c), shift);
      // The same shift written the other way round: up by p, wrapping into 1..255.
      EXPECT_EQ(e, (c + p - 1) % 255 + 1) << "p " << p << " c " << c;
      // 255 shares its code with 0, so it stays out. 255 distinct values without 0 fill 1 to 255
      // exactly.
      if (c < 255) values.insert(e);
    }
    EXPECT_EQ(values.size(), 255u) << "bytes 0 to 254 encode to distinct bytes, p " << p;
    EXPECT_EQ(values.count(0), 0u) << p;
    EXPECT_EQ(encodeByte(255, shift), p) << "255 encodes like 0";
    EXPECT_EQ(encodeByte(0, shift), p);
  }
}

TEST(EncodingByteMap, EdgesOfTheModulus) {
  for (const int p : kShifts) {
    const auto shift = static_cast<uint8_t>(p);
    // The last byte before the wrap and the first after it: with p 200, byte 55 gives 255, while
    // 56 gives 256 and so 1. Decoding wraps between p and p - 1: 200 gives 0 and 199 gives 254.
    EXPECT_EQ(encodeByte(static_cast<uint8_t>(255 - p), shift), 255) << p;
    EXPECT_EQ(encodeByte(static_cast<uint8_t>(256 - p), shift), 1) << p;
    EXPECT_EQ(decodeByte(shift, shift), 0) << p;
    EXPECT_EQ(decodeByte(static_cast<uint8_t>(p - 1), shift), 254) << p;
  }
}

TEST(EncodingByteMap, ShiftTwoFiftyFiveLeavesOneToTwoFiftyFive) {
  for (int c = 1; c < 256; ++c) EXPECT_EQ(encodeByte(static_cast<uint8_t>(c), 255), c) << c;
  EXPECT_EQ(encodeByte(0, 255), 255);
}

TEST(DecodingByteMap, UndoesEncodingForZeroToTwoFiftyFour) {
  for (const int p : kShifts) {
    const auto shift = static_cast<uint8_t>(p);
    for (int c = 0; c < 255; ++c) {
      EXPECT_EQ(decodeByte(encodeByte(static_cast<uint8_t>(c), shift), shift), c)
          << "p " << p << " c " << c;
    }
    // Encoded byte 0 is tried too, though encoding never gives it; it decodes like 255.
    for (int e = 0; e < 256; ++e) {
      EXPECT_EQ(decodeByte(static_cast<uint8_t>(e), shift), (e - p + 255) % 255)
          << "p " << p << " e " << e;
    }
  }
}

// The block mapper works sixteen bytes at a time and the rest one by one: both must give E and
// D for every byte and every shift.
TEST(EncodingByteMap, BlocksAreMappedAsEAndD) {
  const struct {
    ByteShift (*shiftFor)(uint8_t);
    uint8_t (*byteFunction)(uint8_t, uint8_t);
  } directions[] = {{encodeShift, encodeByte}, {decodeShift, decodeByte}};
  std::string block;
  // 519 bytes are 32 groups of sixteen and 7 left over, so one call takes both paths.
  for (int c = 0; c < 256 + 256 + 7; ++c) block += static_cast<char>(c % 256);
  for (const auto& direction : directions) {
    for (int p = 1; p < 256; ++p) {
      const auto shift = static_cast<uint8_t>(p);
      std::string whole = block;
      shiftBytes(direction.shiftFor(shift), whole.data(), whole.size());
      for (size_t i = 0; i < block.size(); ++i) {
        std::string single = block.substr(i, 1);
        shiftBytes(direction.shiftFor(shift), single.data(), 1);
        const int expected = direction.byteFunction(static_cast<uint8_t>(block[i]), shift);
        ASSERT_EQ(static_cast<uint8_t>(whole[i]), expected) << "p " << p << " at " << i;
        ASSERT_EQ(static_cast<uint8_t>(single[0]), expected) << "p " << p << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace talveron
