// Expiry dates of cards: the month a card's expiry text names, and how many days are left until
// the end of that month.
#pragma once

#include <optional>
#include <string_view>

namespace talveron {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

struct ExpiryMonth {
  int year = 0;
  int month = 0;
};

// The month of an expiry written M/YY, MM/YY or MM/YYYY (blanks around it allowed), its month and
// year all digits; nothing for any other text, however long. A two-digit year is the one of its
// century nearest to `today`: within 50 years before it and 49 after.
std::optional<ExpiryMonth> readExpiry(std::string_view text, const CalendarDate& today);

// Days from `today` to the last day of the month: 0 on that day, negative once it has passed.
int daysLeft(const ExpiryMonth& expiry, const CalendarDate& today);

// The date of the local time now.
CalendarDate localToday();

}  // namespace talveron
