#include "cardfile/card_reader.h"

#include <array>
#include <string_view>

#include "screen/number_parse.h"

namespace talveron {
namespace {

// The bytes that end each kind of field; byte 26 (Ctrl+Z) ends the file.
constexpr std::array<bool, 256> stopsAt(std::string_view bytes) {
  std::array<bool, 256> stops{};
  stops[26] = true;
  for (const char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}

constexpr std::array<bool, 256> kQuotedEnd = stopsAt("\"\r\n");
constexpr std::array<bool, 256> kUnquotedEnd = stopsAt(",\r\n");
constexpr std::array<bool, 256> kNumberEnd = stopsAt(", \r\n");

}  // namespace

bool CardReader::atEnd() {
  for (int c = peek(); c == ' ' || c == '\r' || c == '\n'; c = peek()) file_->get();
  return peek() < 0;
}

void CardReader::skipSpaces() {
  while (peek() == ' ') file_->get();
}

// A field ends at a comma or a line end, which is used up with it.
void CardReader::endField() {
  const int c = peek();
  endedByComma_ = c == ',';
  if (c == ',' || c == '\n') {
    file_->get();
  } else if (c == '\r') {
    file_->get();
    if (peek() == '\n') file_->get();
  }
}

void CardReader::readText(std::string& text) {
  skipSpaces();
  text.clear();
  if (peek() == '"') {
    file_->get();
    // A quote left open ends with its line, so one damaged line cannot swallow the cards after it.
    file_->takeUntil(text, kQuotedEnd);
    if (peek() == '"') file_->get();
    skipSpaces();
    // Anything but a comma or a line end after the closing quote starts the next field.
    endField();
    return;
  }
  file_->takeUntil(text, kUnquotedEnd);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  endField();
}

float CardReader::readNumber() {
  skipSpaces();
  scratch_.clear();
  file_->takeUntil(scratch_, kNumberEnd);
  skipSpaces();
  endField();
  return numericValue(scratch_);
}

void CardReader::readName(CardRecord& card) {
  readText(card.name);
}

void CardReader::readRest(CardRecord& card) {
  readText(card.account);
  readText(card.expires);
  readText(card.address);
  readText(card.cityStateZip);
  readText(card.phone);
  card.creditLine = readNumber();
  card.annualFee = readNumber();
}

void CardReader::readCard(CardRecord& card) {
  readName(card);
  readRest(card);
}

int CardReader::readCardCounting(CardRecord& card) {
  std::string* const texts[] = {&card.name,    &card.account,      &card.expires,
                                &card.address, &card.cityStateZip, &card.phone};
  float* const numbers[] = {&card.creditLine, &card.annualFee};
  card = CardRecord{};
  endedByComma_ = false;
  for (int field = 0; field < 8; ++field) {
    skipSpaces();
    if (peek() < 0) return field + (field > 0 && endedByComma_ ? 1 : 0);
    if (field < 6) {
      readText(*texts[field]);
    } else {
      *numbers[field - 6] = readNumber();
    }
  }
  return 8;
}

void CardReader::readRemainder(std::string& out) {
  char block[65536];
  for (size_t n; (n = file_->readBlock(block, sizeof block)) > 0;) out.append(block, n);
}

void CardReader::skipText() {
  skipSpaces();
  if (peek() == '"') {
    file_->get();
    file_->skipUntil(kQuotedEnd);
    if (peek() == '"') file_->get();
    skipSpaces();
  } else {
    file_->skipUntil(kUnquotedEnd);
  }
  endField();
}

void CardReader::skipNumber() {
  skipSpaces();
  file_->skipUntil(kNumberEnd);
  skipSpaces();
  endField();
}

void CardReader::skipRest() {
  for (int text = 0; text < 5; ++text) skipText();
  skipNumber();
  skipNumber();
}

}  // namespace talveron
