/*
 * Turns card records into one of three text formats and writes them to a stream as they come.
 * startExport picks the writer, whose constructor already writes the opening part; then card is
 * called for each card and finish once at the end, without which the XML and the JSON stay
 * unclosed. The three writers draw their values from exportedFields, whose positions must agree
 * with kCsvColumns and kNamedFields, so a change of order concerns all of them. The stream is held
 * by reference and must outlive the writer.
 */
#include "cli/card_export.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "cli/card_text.h"
#include "cli/csv.h"
#include "cli/json.h"
#include "text/number_format.h"

namespace talveron {
namespace {

// The card's texts in UTF-8 and its numbers in card-line form, in the CSV column order.
std::array<std::string, 8> exportedFields(const CardRecord& card) {
  return {utf8FromCp437(card.name),         utf8FromCp437(card.account),
          utf8FromCp437(card.expires),      utf8FromCp437(card.address),
          utf8FromCp437(card.cityStateZip), utf8FromCp437(card.phone),
          cardLineForm(card.creditLine),    cardLineForm(card.annualFee)};
}

// The entry strings and custom fields after the name (and the account, which Bitwarden keeps in
// its card object), by the positions of exportedFields.
constexpr std::pair<std::string_view, size_t> kNamedFields[] = {
    {kExpiresField, 2}, {kAddressField, 3},    {kCityStateZipField, 4},
    {kPhoneField, 5},   {kCreditLineField, 6}, {kAnnualFeeField, 7},
};

class CsvExport : public CardExport {
 public:
  explicit CsvExport(std::ostream& out) : out_(out) {
    std::string header;
    for (const std::string_view column : kCsvColumns) {
      if (!header.empty()) header += ',';
      header += column;
    }
    out_ << header << "\r\n";
  }
  void card(const CardRecord& card) override {
    const std::array<std::string, 8> fields = exportedFields(card);
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += ',';
      appendCsvField(line, fields[i]);
    }
    out_ << line << "\r\n";
  }
  void finish() override {}

 private:
  std::ostream& out_;
};

// Covers both element text and double-quoted attribute values, so R&D becomes R&amp;D. Going byte
// by byte keeps UTF-8 intact, as the bytes of its longer sequences are all above 0x7F and match no
// case.
std::string xmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A UUID in the base64 form KeePass writes, made from the bytes it stands for, so the same
// card gets the same UUID in every export (an import into a database that has it merges).
std::string keepassUuid(std::string_view seed) {
  std::array<unsigned char, 16> bytes{};
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // One hash runs on through all sixteen bytes: each round feeds in the whole seed and then the
    // byte's position, with unsigned wraparound, and keeps the top eight bits. Changing a constant
    // or the order here would give every card a new UUID.
    for (const char c : seed) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    hash = (hash ^ i) * 0x100000001b3ULL;
    bytes[i] = static_cast<unsigned char>(hash >> 56);
  }
  // The version replaces the high four bits of byte 6 and the variant the top two bits of byte 8,
  // so 0xA7 becomes 0x47 in the first and 0xFF becomes 0xBF in the second.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  constexpr std::string_view kBase64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Sixteen bytes make five full groups of three and a last one with a single byte. The bytes
  // missing there count as zero bits and show as "==", which gives 24 characters in all.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const auto at = [&](size_t index) -> unsigned {
      return index < bytes.size() ? static_cast<unsigned>(bytes[index]) : 0U;
    };
    const unsigned group = (at(i) << 16U) | (at(i + 1) << 8U) | at(i + 2);
    out += kBase64[(group >> 18) & 63];
    out += kBase64[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[group & 63] : '=';
  }
  return out;
}

class KeepassExport : public CardExport {
 public:
  explicit KeepassExport(std::ostream& out) : out_(out) {
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<KeePassFile>\n"
            "\t<Meta>\n"
            "\t\t<Generator>TALVERON</Generator>\n"
            "\t</Meta>\n"
            "\t<Root>\n"
            "\t\t<Group>\n"
            "\t\t\t<UUID>"
         << keepassUuid("TALVERON root") << "</UUID>\n"
         << "\t\t\t<Name>Root</Name>\n"
            "\t\t\t<Group>\n"
            "\t\t\t\t<UUID>"
         << keepassUuid("TALVERON") << "</UUID>\n"
         << "\t\t\t\t<Name>TALVERON</Name>\n";
  }
  void card(const CardRecord& card) override {
    const std::array<std::string, 8> fields = exportedFields(card);
    // The running number makes two cards with equal fields get different UUIDs. It also ties the
    // UUID to the card's position in the export, not to its texts alone.
    std::string seed = std::to_string(++count_);
    // The NUL before each field marks where it starts, so "ab", "c" and "a", "bc" do not run
    // together into the same seed.
    for (const std::string& field : fields) seed += '\0' + field;
    out_ << "\t\t\t\t<Entry>\n\t\t\t\t\t<UUID>" << keepassUuid(seed) << "</UUID>\n";
    entryString("Title", fields[0], false);
    entryString(kAccountField, fields[1], true);
    for (const auto& [key, index] : kNamedFields) entryString(key, fields[index], false);
    out_ << "\t\t\t\t</Entry>\n";
  }
  void finish() override {
    out_ << "\t\t\t</Group>\n"
            "\t\t</Group>\n"
            "\t</Root>\n"
            "</KeePassFile>\n";
  }

 private:
  // The account is kept hidden in the password manager's memory and on its screens.
  void entryString(std::string_view key, std::string_view value, bool hidden) {
    out_ << "\t\t\t\t\t<String>\n\t\t\t\t\t\t<Key>" << xmlText(key) << "</Key>\n\t\t\t\t\t\t<Value"
         << (hidden ? " ProtectInMemory=\"True\"" : "") << ">" << xmlText(value)
         << "</Value>\n\t\t\t\t\t</String>\n";
  }

  std::ostream& out_;
  int count_ = 0;
};

class BitwardenExport : public CardExport {
 public:
  BitwardenExport(std::ostream& out, const CalendarDate& today) : out_(out), today_(today) {
    out_ << "{\n  \"encrypted\": false,\n  \"folders\": [],\n  \"items\": [";
  }
  void card(const CardRecord& card) override {
    const std::array<std::string, 8> fields = exportedFields(card);
    // The text of the expiry goes out in any case as the Expires custom field. The month and year
    // of the card object are filled in besides, or stay null when readExpiry finds none.
    const std::optional<ExpiryMonth> expiry = readExpiry(card.expires, today_);
    // The separator goes before an item, not after it, so no comma is left behind the last one.
    std::string item = first_ ? "\n" : ",\n";
    first_ = false;
    // Type 3 is the card item, the type that cardsFromBitwarden looks for.
    item += "    {\n      \"type\": 3,\n      \"name\": ";
    appendJsonString(item, fields[0]);
    item += ",\n      \"notes\": null,\n      \"favorite\": false,\n      \"reprompt\": 0,\n";
    item += "      \"organizationId\": null,\n      \"folderId\": null,\n";
    item += "      \"collectionIds\": null,\n      \"fields\": [";
    for (size_t i = 0; i < std::size(kNamedFields); ++i) {
      item += i == 0 ? "\n" : ",\n";
      item += "        {\n          \"name\": ";
      appendJsonString(item, kNamedFields[i].first);
      item += ",\n          \"value\": ";
      appendJsonString(item, fields[kNamedFields[i].second]);
      item += ",\n          \"type\": 0,\n          \"linkedId\": null\n        }";
    }
    item += "\n      ],\n      \"card\": {\n        \"cardholderName\": null,\n";
    item += "        \"brand\": null,\n        \"number\": ";
    appendJsonString(item, fields[1]);
    item += ",\n        \"expMonth\": ";
    // Month and year are JSON strings, the month without a leading zero: 3 goes out as "3", and
    // the import puts the zero back.
    item += expiry ? "\"" + std::to_string(expiry->month) + "\"" : "null";
    item += ",\n        \"expYear\": ";
    item += expiry ? "\"" + std::to_string(expiry->year) + "\"" : "null";
    item += ",\n        \"code\": null\n      }\n    }";
    out_ << item;
  }
  // Without cards the array closes right behind its bracket, as an empty [].
  void finish() override { out_ << (first_ ? "]\n}\n" : "\n  ]\n}\n"); }

 private:
  std::ostream& out_;
  // A copy, so the caller's date need not outlive the writer.
  CalendarDate today_;
  bool first_ = true;
};

}  // namespace

// The match is exact, upper and lower case included; an unknown name gives nullopt.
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
      return std::make_unique<KeepassExport>(out);
    case ExportFormat::kBitwardenJson:
      return std::make_unique<BitwardenExport>(out, today);
  }
  // Reached only by a value outside the enum, as each format returns above.
  return nullptr;
}

}  // namespace talveron
