#include "cli/keepass_times.h"

#include <gtest/gtest.h>

#include <utility>

namespace talveron {
namespace {

TEST(KeepassTimes, AMonthReadsFromTheTextOrTheSecondsOfEitherForm) {
  const struct {
    std::string_view time;
    int year;
    int month;  // 0: no month
  } cases[] = {
      {"2027-03-31T23:59:59Z", 2027, 3},
      {"2027-03-31T23:59:59.5+02:00", 2027, 3},
      {"2027-13-31T23:59:59Z", 0, 0},
      {"2027/03/31", 0, 0},
      // The seconds since 0001-01-01, 8 bytes little-endian in base64, as KeePass 4 keeps them.
      {"f4o/4w4AAAA=", 2027, 3},
      {"AAAAAAAAAAA=", 1, 1},
      {"fziGd0kAAAA=", 9999, 12},
      {"AAAAAAAAAIA=", 0, 0},      // more seconds than a signed count holds
      {"f4o/4w4AAAA", 0, 0},       // the padding missing
      {"f4o/4w4AAA==", 0, 0},      // 7 bytes
      {"f4o/4w4AAAAAAAA=", 0, 0},  // 11 bytes
      {"f4o/4w4A*AA=", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<ExpiryMonth> month = keepassMonth(c.time);
    const std::pair<int, int> read = month ? std::pair(month->year, month->month) : std::pair(0, 0);
    EXPECT_EQ(read, std::pair(c.year, c.month)) << c.time;
  }
}

TEST(KeepassTimes, TheEndOfAMonthIsItsLastSecond) {
  EXPECT_EQ(keepassEndOfMonth({2024, 2}), "2024-02-29T23:59:59Z");
  EXPECT_EQ(keepassEndOfMonth({2023, 2}), "2023-02-28T23:59:59Z");
  EXPECT_EQ(keepassEndOfMonth({1991, 11}), "1991-11-30T23:59:59Z");
  EXPECT_EQ(keepassEndOfMonth({10000, 1}), std::nullopt);
  EXPECT_EQ(keepassEndOfMonth({0, 1}), std::nullopt);
}

}  // namespace
}  // namespace talveron
