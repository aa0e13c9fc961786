// KeePass's times: UTC as text ("2027-03-31T23:59:59Z") in KeePass 2 XML files, or, as KeePass 4
// databases keep them inside, the base64 of the seconds since 0001-01-01 (8 bytes, little-endian).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/expiry.h"

namespace talveron {

// The last second of the month, when the month's year has four digits.
std::optional<std::string> keepassEndOfMonth(const ExpiryMonth& month);

// The month of a time in either form; nothing for anything else.
std::optional<ExpiryMonth> keepassMonth(std::string_view time);

}  // namespace talveron
