/*
 * Parses CSV or Bitwarden JSON text into card records and stops at the first problem by throwing
 * ImportRefused with a line and a reason. Both entry points bring a card to eight texts in the
 * order of kCsvColumns and hand them to cardOf, which checks and converts them through cardText
 * and cardNumber. Errors of the CSV and JSON readers are caught and rethrown in the same form. A
 * throw discards the cards gathered so far, so the caller gets all of them or none.
 */
#include "cli/card_import.h"

#include <optional>

#include "cardfile/card_line.h"
#include "cli/card_export.h"
#include "cli/card_text.h"
#include "cli/csv.h"
#include "cli/json.h"
#include "text/number_parse.h"

namespace talveron {
namespace {

// Counted in code page 437 bytes after the conversion, so 255 accented letters fit although their
// UTF-8 is longer.
constexpr size_t kLongestText = 255;

// A card text from UTF-8, as the data file can hold it.
std::string cardText(std::string_view text, std::string_view field, int line) {
  const auto refuse = [&](const std::string& why) {
    throw ImportRefused{line, "the " + std::string(field) + " " + why};
  };
  constexpr std::pair<char, std::string_view> kRefused[] = {
      {'"', "holds a double quote"},
      {'\r', "holds a line end"},
      {'\n', "holds a line end"},
      {'\x1a', "holds a Ctrl+Z"},
  };
  // Checked before the conversion, so each of these characters gets its own reason. The order of
  // the table decides, not the order in the text: with a line end followed by a double quote, the
  // quote is reported.
  for (const auto& [c, why] : kRefused) {
    if (text.find(c) != std::string_view::npos)
      refuse(std::string(why) + ", which a card cannot store");
  }
  const Cp437Text converted = cp437FromUtf8(text);
  // refuse always throws, so from here on converted.bytes holds a value.
  if (!converted.bytes) refuse(converted.problem);
  // The glyph of a refused byte stands for that byte and is refused with it.
  if (converted.bytes->find_first_of(kRefusedInCardFields) != std::string::npos) {
    refuse("holds the sign of a double quote, a line end or a Ctrl+Z, which a card cannot store");
  }
  if (converted.bytes->size() > kLongestText) {
    refuse("is longer than " + std::to_string(kLongestText) + " characters");
  }
  return *converted.bytes;
}

// parseNumberEntry decides what counts as a number. As the tests expect, an empty text gives 0,
// while "$1500", "7x" and "1e99" are refused.
float cardNumber(std::string_view text, std::string_view field, int line) {
  const NumberEntry entry = parseNumberEntry(text);
  if (entry.verdict != ValueVerdict::kAccepted) {
    throw ImportRefused{line, "the " + std::string(field) + " is not a number"};
  }
  return entry.value;
}

// The texts of one card in the CSV column order; the two numbers still as text.
CardRecord cardOf(const std::vector<std::string>& fields, int line) {
  // The indexes are not checked here, so the caller must pass at least eight fields. Problems are
  // named by CSV column for both formats: a bad "Credit Line" in a Bitwarden file is reported as
  // credit_line. With several bad fields the first in column order is named.
  CardRecord card;
  card.name = cardText(fields[0], kCsvColumns[0], line);
  card.account = cardText(fields[1], kCsvColumns[1], line);
  card.expires = cardText(fields[2], kCsvColumns[2], line);
  card.address = cardText(fields[3], kCsvColumns[3], line);
  card.cityStateZip = cardText(fields[4], kCsvColumns[4], line);
  card.phone = cardText(fields[5], kCsvColumns[5], line);
  card.creditLine = cardNumber(fields[6], kCsvColumns[6], line);
  card.annualFee = cardNumber(fields[7], kCsvColumns[7], line);
  return card;
}

// A text member: a string, or null and absent as an empty text.
std::string textMember(const JsonValue* value, std::string_view field, int line) {
  if (value == nullptr || value->isNull()) return "";
  if (value->kind == JsonValue::Kind::kString) return value->text;
  // A number is taken by its text, so an expMonth of 3 and one of "3" read alike.
  if (value->kind == JsonValue::Kind::kNumber) return value->text;
  throw ImportRefused{value->line != 0 ? value->line : line,
                      "the " + std::string(field) + " is not a text"};
}

// The expiry of a card object that has no custom field for it: MM/YYYY.
std::string expiryOf(const JsonValue& card, int line) {
  const std::string month = textMember(card.member("expMonth"), "expMonth", line);
  const std::string year = textMember(card.member("expYear"), "expYear", line);
  if (month.empty() && year.empty()) return "";
  // Month 3 and year 2027 give "03/2027".
  return (month.size() == 1 ? "0" : "") + month + "/" + year;
}

CardRecord cardOfItem(const JsonValue& item) {
  const int line = item.line;
  const JsonValue* name = item.member("name");
  const JsonValue* card = item.member("card");
  if (name == nullptr || name->kind != JsonValue::Kind::kString) {
    throw ImportRefused{line, "the card item has no name"};
  }
  if (card == nullptr || card->kind != JsonValue::Kind::kObject) {
    throw ImportRefused{line, "the card item has no card"};
  }
  // What the item does not hold stays empty, and an empty credit line or annual fee then reads as
  // 0.
  std::vector<std::string> fields(8);
  fields[0] = name->text;
  fields[1] = textMember(card->member("number"), "number", line);
  // Set before the custom fields are read, so an Expires field among them replaces this value,
  // even with an empty text. Of two custom fields with the same name the later one counts.
  fields[2] = expiryOf(*card, line);
  constexpr std::pair<std::string_view, size_t> kCustom[] = {
      {kExpiresField, 2}, {kAddressField, 3},    {kCityStateZipField, 4},
      {kPhoneField, 5},   {kCreditLineField, 6}, {kAnnualFeeField, 7},
  };
  // Custom fields are optional: when the member is absent or no array, the values set above stand.
  if (const JsonValue* custom = item.member("fields");
      custom != nullptr && custom->kind == JsonValue::Kind::kArray) {
    for (const JsonValue& field : custom->items) {
      const std::string key = textMember(field.member("name"), "field name", field.line);
      for (const auto& [known, index] : kCustom) {
        if (key == known) fields[index] = textMember(field.member("value"), known, field.line);
      }
    }
  }
  return cardOf(fields, line);
}

}  // namespace

ImportedCards cardsFromCsv(std::string_view text) {
  // A byte order mark, as spreadsheets write it, is no part of the first column's name.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRecord> records;
  try {
    records = readCsv(text);
  } catch (const CsvError& error) {
    throw ImportRefused{error.line, error.what};
  }
  std::string header;
  for (const std::string_view column : kCsvColumns)
    header += (header.empty() ? "" : ",") + std::string(column);
  if (records.empty() || records[0].fields != std::vector<std::string>(std::begin(kCsvColumns),
                                                                       std::end(kCsvColumns))) {
    throw ImportRefused{records.empty() ? 1 : records[0].line,
                        "the first line is not the header row " + header};
  }
  ImportedCards imported;
  for (size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& record = records[i];
    // The count is settled before cardOf indexes the fields.
    if (record.fields.size() < std::size(kCsvColumns)) {
      throw ImportRefused{record.line, "a field is missing (" +
                                           std::to_string(record.fields.size()) + " of " +
                                           std::to_string(std::size(kCsvColumns)) + ")"};
    }
    if (record.fields.size() > std::size(kCsvColumns)) {
      throw ImportRefused{record.line, "the line has more than " +
                                           std::to_string(std::size(kCsvColumns)) + " fields"};
    }
    imported.cards.push_back(cardOf(record.fields, record.line));
  }
  return imported;
}

ImportedCards cardsFromBitwarden(std::string_view text) {
  JsonValue document;
  try {
    document = readJson(text);
  } catch (const JsonError& error) {
    throw ImportRefused{error.line, "not JSON: " + error.what};
  }
  // Looked at before the items, so an encrypted export is refused for that reason. Only a true
  // boolean refuses; an absent member counts as not encrypted.
  if (const JsonValue* encrypted = document.member("encrypted");
      encrypted != nullptr && encrypted->kind == JsonValue::Kind::kBoolean && encrypted->boolean) {
    throw ImportRefused{encrypted->line, "the export is encrypted; export it unencrypted"};
  }
  const JsonValue* items = document.member("items");
  if (items == nullptr || items->kind != JsonValue::Kind::kArray) {
    throw ImportRefused{document.line, "not a Bitwarden export: it has no items"};
  }
  ImportedCards imported;
  for (const JsonValue& item : items->items) {
    const JsonValue* type = item.member("type");
    // Items of another type are merely counted, and so is one whose type is the string "3". Once
    // an item is a card, any problem in it refuses the whole file.
    if (type == nullptr || type->kind != JsonValue::Kind::kNumber || type->text != "3") {
      ++imported.leftOut;
      continue;
    }
    imported.cards.push_back(cardOfItem(item));
  }
  return imported;
}

}  // namespace talveron
