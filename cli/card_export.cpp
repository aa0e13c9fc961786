/*
 * Turns a format's name into its value and that value into a writer. The CSV writer is here; the
 * other two come from their own start functions. It puts out the header row when it is made, then
 * one row per card, with CR LF line ends.
 */
#include "cli/card_export.h"

#include <string>
#include <utility>

#include "cli/card_fields.h"
#include "cli/csv.h"

namespace talveron {
namespace {

class CsvExport : public CardExport {
 public:
  explicit CsvExport(std::ostream& out) : out_(out) { out_ << csvHeaderRow() << "\r\n"; }
  void card(const CardRecord& card) override {
    const CardFields fields = exportedFields(card);
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += ',';
      appendCsvField(line, fields[i]);
    }
    out_ << line << "\r\n";
  }
  // CSV has nothing after its last row, so an export without cards is the header row alone.
  void finish() override {}

 private:
  std::ostream& out_;
};

}  // namespace

std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
  constexpr std::pair<std::string_view, ExportFormat> kNames[] = {
      {"csv", ExportFormat::kCsv},
      {"keepass-xml", ExportFormat::kKeepassXml},
      {"bitwarden-json", ExportFormat::kBitwardenJson},
  };
  for (const auto& [known, format] : kNames) {
    if (known == name) return format;
  }
  return std::nullopt;
}

std::unique_ptr<CardExport> startExport(ExportFormat format, std::ostream& out,
                                        const CalendarDate& today) {
  switch (format) {
    case ExportFormat::kCsv:
      return std::make_unique<CsvExport>(out);
    case ExportFormat::kKeepassXml:
      return startKeepassExport(out, today);
    case ExportFormat::kBitwardenJson:
      return startBitwardenExport(out, today);
  }
  // Reached only by a value outside the three formats, as each case above returns.
  return nullptr;
}

}  // namespace talveron
