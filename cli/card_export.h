// The whole card file written for another program: CSV with a header row, KeePass 2 XML (one
// entry per card in a group named TALVERON) or Bitwarden's unencrypted JSON export (card
// items). Texts are UTF-8; numbers are written as the card line writes them.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "cardfile/card_record.h"
#include "cli/expiry.h"

namespace talveron {

enum class ExportFormat { kCsv, kKeepassXml, kBitwardenJson };

// The format of its name on the command line ("csv", "keepass-xml", "bitwarden-json").
std::optional<ExportFormat> exportFormatNamed(std::string_view name);

// The CSV header row's column names, in order.
inline constexpr std::string_view kCsvColumns[] = {"name",        "account",        "expires",
                                                   "address",     "city_state_zip", "phone",
                                                   "credit_line", "annual_fee"};

// Names of the card's fields in the KeePass entry strings and the Bitwarden custom fields.
inline constexpr std::string_view kExpiresField = "Expires";
inline constexpr std::string_view kAddressField = "Address";
inline constexpr std::string_view kCityStateZipField = "City State Zip";
inline constexpr std::string_view kPhoneField = "Phone";
inline constexpr std::string_view kCreditLineField = "Credit Line";
inline constexpr std::string_view kAnnualFeeField = "Annual Fee";
inline constexpr std::string_view kAccountField = "Account";

class CardExport {
 public:
  virtual ~CardExport() = default;
  virtual void card(const CardRecord& card) = 0;
  // Writes what follows the last card.
  virtual void finish() = 0;
};

// A writer that has written what comes before the first card. `today` reads two-digit years.
std::unique_ptr<CardExport> startExport(ExportFormat format, std::ostream& out,
                                        const CalendarDate& today);

}  // namespace talveron
