#include "cardfile/card_reader.h"

#include "screen/number_parse.h"

namespace talveron {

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
  if (c == ',' || c == '\n') {
    file_->get();
  } else if (c == '\r') {
    file_->get();
    if (peek() == '\n') file_->get();
  }
}

std::string CardReader::readText() {
  skipSpaces();
  std::string text;
  if (peek() == '"') {
    file_->get();
    // A quote left open ends with its line, so one damaged line cannot swallow the cards after it.
    for (int c = peek(); c >= 0 && c != '"' && c != '\r' && c != '\n'; c = peek()) {
      text += static_cast<char>(file_->get());
    }
    if (peek() == '"') file_->get();
    skipSpaces();
    // Anything but a comma or a line end after the closing quote starts the next field.
    endField();
    return text;
  }
  for (int c = peek(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = peek()) {
    text += static_cast<char>(file_->get());
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  endField();
  return text;
}

float CardReader::readNumber() {
  skipSpaces();
  scratch_.clear();
  for (int c = peek(); c >= 0 && c != ',' && c != ' ' && c != '\r' && c != '\n'; c = peek()) {
    scratch_ += static_cast<char>(file_->get());
  }
  skipSpaces();
  endField();
  return numericValue(scratch_);
}

void CardReader::readName(CardRecord& card) { card.name = readText(); }

void CardReader::readRest(CardRecord& card) {
  card.account = readText();
  card.expires = readText();
  card.address = readText();
  card.cityStateZip = readText();
  card.phone = readText();
  card.creditLine = readNumber();
  card.annualFee = readNumber();
}

void CardReader::readCard(CardRecord& card) {
  readName(card);
  readRest(card);
}

}  // namespace talveron
