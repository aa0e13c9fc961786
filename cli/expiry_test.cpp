/*
 * Runs readExpiry and daysLeft over tables of texts and dates. Each case has a fixed current date,
 * so the results do not change with the day the tests run.
 */
#include "cli/expiry.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

// From this date a two-digit year means 1974 to 2073, which is why 74 and 73 land almost a century
// apart in the table.
constexpr CalendarDate kToday{2024, 3, 15};

TEST(Expiry, ReadsTheThreeFormsAndNothingElse) {
  const struct {
    std::string_view text;
    int year;  // 0: not an expiry
    int month;
  } cases[] = {
      {"3/26", 2026, 3}, {"03/26", 2026, 3}, {"12/2099", 2099, 12}, {" 11/91 ", 1991, 11},
      {"1/74", 1974, 1}, {"1/73", 2073, 1},  {"01/1999", 1999, 1},  {"13/26", 0, 0},
      {"0/26", 0, 0},    {"3/2026x", 0, 0},  {"3-26", 0, 0},        {"3/6", 0, 0},
      {"003/26", 0, 0},  {"/26", 0, 0},      {"3/", 0, 0},          {"", 0, 0},
      {"soon", 0, 0},    {"3/026", 0, 0},    {"+3/26", 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<ExpiryMonth> expiry = readExpiry(c.text, kToday);
    if (c.year == 0) {
      EXPECT_FALSE(expiry) << c.text;
      continue;
    }
    // Stops the test before an empty optional would be read below.
    ASSERT_TRUE(expiry) << c.text;
    EXPECT_EQ(expiry->year, c.year) << c.text;
    EXPECT_EQ(expiry->month, c.month) << c.text;
  }
}

TEST(Expiry, DaysRunToTheLastDayOfTheMonth) {
  // The 1991 case checks a long span: 11688 days to 30 November 2023, eight leap days among them,
  // and 106 more to 15 March 2024.
  const struct {
    ExpiryMonth expiry;
    CalendarDate today;
    int days;
  } cases[] = {
      {{2024, 3}, {2024, 3, 15}, 16},      {{2024, 3}, {2024, 3, 31}, 0},
      {{2024, 3}, {2024, 4, 1}, -1},       {{2024, 2}, {2024, 2, 1}, 28},  // a leap year
      {{2023, 2}, {2023, 2, 1}, 27},       {{2025, 1}, {2024, 12, 31}, 31},
      {{1991, 11}, {2024, 3, 15}, -11794},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(daysLeft(c.expiry, c.today), c.days)
        << c.expiry.month << "/" << c.expiry.year << " from " << c.today.year << "-"
        << c.today.month << "-" << c.today.day;
  }
}

}  // namespace
}  // namespace talveron
