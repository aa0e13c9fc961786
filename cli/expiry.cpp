#include "cli/expiry.h"

#include <chrono>
#include <ctime>

namespace talveron {
namespace {

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of a text of at most four digits (looked at with allDigits first), so it always fits.
int smallValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int daysOf(int year, int month, int day) {
  using namespace std::chrono;
  return static_cast<int>(
      sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
               std::chrono::day(static_cast<unsigned>(day)))
          .time_since_epoch()
          .count());
}

}  // namespace

std::optional<ExpiryMonth> readExpiry(std::string_view text, const CalendarDate& today) {
  text = trimmed(text);
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view monthText = text.substr(0, slash);
  const std::string_view yearText = text.substr(slash + 1);
  // Every character is looked at before any value is taken, so a letter O for a zero, a second
  // slash or a sign is an unknown expiry, and digits of any length cannot overflow: only the
  // lengths of the three forms are ever turned into numbers.
  if (!allDigits(monthText) || !allDigits(yearText)) return std::nullopt;
  if (monthText.size() > 2 || (yearText.size() != 2 && yearText.size() != 4)) return std::nullopt;
  const int month = smallValue(monthText);
  if (month < 1 || month > 12) return std::nullopt;
  const int year = smallValue(yearText);
  if (yearText.size() == 4) return ExpiryMonth{year, month};
  int full = today.year - today.year % 100 + year;
  if (full > today.year + 49) full -= 100;
  if (full < today.year - 50) full += 100;
  return ExpiryMonth{full, month};
}

int daysLeft(const ExpiryMonth& expiry, const CalendarDate& today) {
  using namespace std::chrono;
  // The calendar type finds the last day itself, leap years included: February 2024 ends on the
  // 29th.
  const year_month_day_last last(
      std::chrono::year(expiry.year),
      month_day_last(std::chrono::month(static_cast<unsigned>(expiry.month))));
  return static_cast<int>(sys_days(last).time_since_epoch().count()) -
         daysOf(today.year, today.month, today.day);
}

CalendarDate localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace talveron
