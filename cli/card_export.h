// The whole card file written for another program: CSV with a header row, KeePass 2 XML (one
// entry per card in a group named TALVERON) or Bitwarden's unencrypted JSON export (card
// items). Texts are UTF-8; numbers are written as the card line writes them. Each card is
// written as it comes, so memory does not grow with the file.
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

// The writers of each format, as startExport makes them.
std::unique_ptr<CardExport> startKeepassExport(std::ostream& out, const CalendarDate& today);
std::unique_ptr<CardExport> startBitwardenExport(std::ostream& out, const CalendarDate& today);

}  // namespace talveron
