/*
 * Turns a card's expiry month into KeePass text and reads a month back from either form of time,
 * telling dated text from base64 by its dashes and yielding nothing for what it cannot read.
 */
#include "cli/keepass_times.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "seal/age_format.h"

namespace talveron {
namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kDaysBeforeUnixTime = 719162;
constexpr int64_t kSecondsInADay = 86400;

// Gives -1 for empty text or any character but 0-9, signs included; overflow is not checked, so
// pass short pieces only.
int digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return text.empty() ? -1 : value;
}

std::optional<ExpiryMonth> monthOfSeconds(std::string_view base64) {
  const std::optional<std::string> bytes = decodePaddedBase64(base64);
  if (!bytes || bytes->size() != 8) return std::nullopt;
  uint64_t seconds = 0;
  for (size_t i = 0; i < 8; ++i) {
    // Without the unsigned char step, a byte of 0x80 or more could sign-extend over the higher
    // bytes.
    seconds |= static_cast<uint64_t>(static_cast<unsigned char>((*bytes)[i])) << (8 * i);
  }
  if (seconds > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  using namespace std::chrono;
  // 63942134399 seconds is day 740070; less 719162 that is 20908, which falls on 2027-03-31.
  const int64_t days = static_cast<int64_t>(seconds) / kSecondsInADay - kDaysBeforeUnixTime;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  if (!date.ok()) return std::nullopt;
  return ExpiryMonth{static_cast<int>(date.year()), static_cast<int>(unsigned(date.month()))};
}

}  // namespace

std::optional<std::string> keepassEndOfMonth(const ExpiryMonth& month) {
  if (month.year < 1 || month.year > 9999 || month.month < 1 || month.month > 12) {
    return std::nullopt;
  }
  using namespace std::chrono;
  // The calendar picks the last day, so {2024, 2} ends on the 29th and {2023, 2} on the 28th.
  const year_month_day_last last{std::chrono::year(month.year),
                                 month_day_last(std::chrono::month(unsigned(month.month)))};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02uT23:59:59Z", month.year, month.month,
                unsigned(last.day()));
  return text;
}

std::optional<ExpiryMonth> keepassMonth(std::string_view time) {
  // YYYY-MM-DDTHH:MM:SSZ, or its ISO forms with a fraction or an offset: only the date is read.
  if (time.size() >= 10 && time[4] == '-' && time[7] == '-') {
    // Text dashed like a date is never tried as base64, and its day goes unchecked.
    const int year = digits(time.substr(0, 4));
    const int month = digits(time.substr(5, 2));
    if (year < 1 || month < 1 || month > 12) return std::nullopt;
    return ExpiryMonth{year, month};
  }
  return monthOfSeconds(time);
}

}  // namespace talveron
