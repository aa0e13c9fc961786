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

// The next byte, with a Ctrl+Z taken as the end of the file. These small steps are inlined into
// each field's reading: they run several times for every field of a million-card file.
inline int nextByte(InputFile& file) {
  const int c = file.peek();
  return c == 26 ? -1 : c;
}

// Skips spaces; the byte after them.
inline int afterSpaces(InputFile& file) {
  int c = nextByte(file);
  while (c == ' ') {
    file.get();
    c = nextByte(file);
  }
  return c;
}

// A field ends at a comma or a line end, which is used up with it; `c` is the next byte. True
// when it was a comma.
inline bool endFieldAt(InputFile& file, int c) {
  if (c == ',' || c == '\n') {
    file.get();
  } else if (c == '\r') {
    file.get();
    if (nextByte(file) == '\n') file.get();
  }
  return c == ',';
}

}  // namespace

bool CardReader::atEnd() {
  for (int c = peek(); c == ' ' || c == '\r' || c == '\n'; c = peek()) file_->get();
  return peek() < 0;
}

void CardReader::readText(std::string& text) {
  InputFile& file = *file_;
  text.clear();
  if (afterSpaces(file) == '"') {
    file.get();
    // A quote left open ends with its line, so one damaged line cannot swallow the cards after it.
    file.takeUntil(text, kQuotedEnd);
    if (nextByte(file) == '"') file.get();
    // Anything but a comma or a line end after the closing quote starts the next field.
    endedByComma_ = endFieldAt(file, afterSpaces(file));
    return;
  }
  file.takeUntil(text, kUnquotedEnd);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  endedByComma_ = endFieldAt(file, nextByte(file));
}

float CardReader::readNumber() {
  InputFile& file = *file_;
  afterSpaces(file);
  scratch_.clear();
  file.takeUntil(scratch_, kNumberEnd);
  endedByComma_ = endFieldAt(file, afterSpaces(file));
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
    if (afterSpaces(*file_) < 0) return field + (field > 0 && endedByComma_ ? 1 : 0);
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
  InputFile& file = *file_;
  if (afterSpaces(file) == '"') {
    file.get();
    file.skipUntil(kQuotedEnd);
    if (nextByte(file) == '"') file.get();
    endFieldAt(file, afterSpaces(file));
  } else {
    file.skipUntil(kUnquotedEnd);
    endFieldAt(file, nextByte(file));
  }
}

void CardReader::skipNumber() {
  InputFile& file = *file_;
  afterSpaces(file);
  file.skipUntil(kNumberEnd);
  endFieldAt(file, afterSpaces(file));
}

void CardReader::skipRest() {
  for (int text = 0; text < 5; ++text) skipText();
  skipNumber();
  skipNumber();
}

}  // namespace talveron
