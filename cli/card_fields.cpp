/*
 * Converts between a card record and its eight texts in UTF-8, for the exports and the imports.
 * The texts have one fixed order, name first and annual fee last, which exportedFields, storedCard
 * and the column names used in refusals must share. A text that a card cannot hold is refused by
 * throwing ImportRefused with its line, so no partly filled card is returned.
 */
#include "cli/card_fields.h"

#include "cardfile/card_line.h"
#include "cli/card_text.h"
#include "text/number_format.h"
#include "text/number_parse.h"

namespace talveron {
namespace {

[[noreturn]] void refuse(int line, size_t field, std::string_view why) {
  throw ImportRefused{line, "the " + std::string(kCsvColumns[field]) + " " + std::string(why)};
}

// A card text from UTF-8, as the data file can hold it.
std::string cardText(std::string_view text, size_t field, int line) {
  constexpr std::pair<char, std::string_view> kRefused[] = {
      {'"', "holds a double quote"},
      {'\r', "holds a line end"},
      {'\n', "holds a line end"},
      {'\x1a', "holds a Ctrl+Z"},
  };
  // Looked for before the conversion, so the message can name the character that was found; the
  // check after it covers signs that turn into the same bytes.
  for (const auto& [c, why] : kRefused) {
    if (text.find(c) != std::string_view::npos) {
      refuse(line, field, std::string(why) + ", which a card cannot store");
    }
  }
  const Cp437Text converted = cp437FromUtf8(text);
  if (!converted.bytes) refuse(line, field, converted.problem);
  // The glyph of a refused byte stands for that byte and is refused with it.
  if (converted.bytes->find_first_of(kRefusedInCardFields) != std::string::npos) {
    refuse(line, field,
           "holds the sign of a double quote, a line end or a Ctrl+Z, which a card cannot store");
  }
  // The length is counted after the conversion, in code page 437 bytes: an é takes two bytes in
  // UTF-8 but counts as one here. A text of exactly kMaxTextLength bytes is still accepted.
  if (converted.bytes->size() > kMaxTextLength) refuseLongField(field, line);
  return *converted.bytes;
}

float cardNumber(std::string_view text, size_t field, int line) {
  const NumberEntry entry = parseNumberEntry(text);
  if (entry.verdict != ValueVerdict::kAccepted) refuse(line, field, "is not a number");
  return entry.value;
}

}  // namespace

void refuseLongField(size_t field, int line) {
  refuse(line, field, "is longer than " + std::to_string(kMaxTextLength) + " characters");
}

std::string csvHeaderRow() {
  std::string header;
  for (const std::string_view column : kCsvColumns) {
    if (!header.empty()) header += ',';
    header += column;
  }
  return header;
}

CardFields exportedFields(const CardRecord& card) {
  return {utf8FromCp437(card.name),         utf8FromCp437(card.account),
          utf8FromCp437(card.expires),      utf8FromCp437(card.address),
          utf8FromCp437(card.cityStateZip), utf8FromCp437(card.phone),
          cardLineForm(card.creditLine),    cardLineForm(card.annualFee)};
}

std::optional<size_t> namedField(std::string_view name) {
  for (const auto& [known, index] : kNamedFields) {
    if (known == name) return index;
  }
  return std::nullopt;
}

// One "name: value" line for each named field that has a text. The line end goes before a line,
// not after it, so the notes never end in one and are empty when all those fields are.
std::string fieldNotes(const CardFields& fields) {
  std::string notes;
  for (const auto& [name, index] : kNamedFields) {
    if (fields[index].empty()) continue;
    if (!notes.empty()) notes += '\n';
    notes.append(name).append(": ").append(fields[index]);
  }
  return notes;
}

// The fields are converted in column order, so when several are bad the first one is reported. An
// empty text is refused here for the name alone, as cardText has no such check of its own.
CardRecord storedCard(const CardFields& fields, int line) {
  // The entry screen takes no card without a name.
  if (fields[kNameField].empty()) refuse(line, kNameField, "is empty; a card must have a name");
  CardRecord card;
  card.name = cardText(fields[0], 0, line);
  card.account = cardText(fields[1], 1, line);
  card.expires = cardText(fields[2], 2, line);
  card.address = cardText(fields[3], 3, line);
  card.cityStateZip = cardText(fields[4], 4, line);
  card.phone = cardText(fields[5], 5, line);
  card.creditLine = cardNumber(fields[6], 6, line);
  card.annualFee = cardNumber(fields[7], 7, line);
  return card;
}

}  // namespace talveron
