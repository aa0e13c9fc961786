#include "cardfile/card_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "cardfile/card_line.h"
#include "text/number_parse.h"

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

// A number token longer than this is read from its first characters.
constexpr size_t kMaxNumberLength = 255;
// No card line is longer: six quoted texts of the longest, two numbers in the card-line form
// (short), commas and the line end.
constexpr size_t kLongestCardLine = 6 * (kMaxTextLength + 3) + 64;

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
  // A NUL where a card would start ends the cards too. No card starts with one, but a reader
  // takes no lock, and a file being cut back (a failed append taken back) reads as zeros from
  // its new end for a moment, followed by what the cut removed: a read at that moment sees the
  // file as it was. (A disk tool's padding of NULs after the data ends it the same way.)
  const int next = peek();
  return next <= 0;
}

void CardReader::readText(std::string& text) {
  InputFile& file = *file_;
  text.clear();
  if (afterSpaces(file) == '"') {
    file.get();
    // A quote left open ends with its line, so one damaged line cannot swallow the cards after it.
    file.takeUntil(text, kQuotedEnd, kMaxTextLength);
    skipCut(kQuotedEnd);
    if (nextByte(file) == '"') file.get();
    // Anything but a comma or a line end after the closing quote starts the next field.
    endedByComma_ = endFieldAt(file, afterSpaces(file));
    return;
  }
  // The text is the field's bytes without their trailing spaces. Of a longer one the first
  // characters are kept, spaces at the cut included when more than spaces follow them.
  file.takeUntil(text, kUnquotedEnd, kMaxTextLength);
  const int after = afterSpaces(file);
  const bool longer = after >= 0 && !kUnquotedEnd[static_cast<unsigned char>(after)];
  if (longer) {
    cut_ = true;
    file.skipUntil(kUnquotedEnd);
  } else {
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  endedByComma_ = endFieldAt(file, nextByte(file));
}

float CardReader::readNumber() {
  InputFile& file = *file_;
  afterSpaces(file);
  scratch_.clear();
  file.takeUntil(scratch_, kNumberEnd, kMaxNumberLength);
  skipCut(kNumberEnd);
  endedByComma_ = endFieldAt(file, afterSpaces(file));
  return numericValue(scratch_);
}

void CardReader::skipCut(const std::array<bool, 256>& stops) {
  const off_t before = file_->position();
  file_->skipUntil(stops);
  if (file_->position() != before) cut_ = true;
}

void CardReader::readName(CardRecord& card) {
  cut_ = false;
  cardStart_ = file_->position();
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
  cut_ = false;
  cardStart_ = file_->position();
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

std::string_view CardReader::cardLinesAhead(const std::string* stop, long most, long& count) {
  count = 0;
  // Where no line end was found, no card line can start before the place looked at last.
  if (file_->position() < noLineEndBefore_) return {};
  const std::string_view ahead = file_->buffered();
  size_t taken = 0;
  while (count < most) {
    const std::string_view reach =
        ahead.substr(taken, std::min(ahead.size() - taken, kLongestCardLine));
    const size_t length = cardLineLength(reach);
    if (length == 0) {
      if (count == 0 && std::memchr(reach.data(), '\n', reach.size()) == nullptr) {
        noLineEndBefore_ = file_->position() + static_cast<off_t>(reach.size());
      }
      break;
    }
    const std::string_view line = ahead.substr(taken, length);
    // A card line's name is its first quoted text.
    const bool named = stop != nullptr && line.size() > stop->size() + 1 &&
                       line.compare(1, stop->size(), *stop) == 0 && line[stop->size() + 1] == '"';
    if (named) break;
    taken += line.size();
    ++count;
  }
  return ahead.substr(0, taken);
}

int CardReader::fieldsOfLastCard() {
  CardRecord card;
  int fields = 8;
  while (!atEnd()) {
    long count = 0;
    const std::string_view lines = cardLinesAhead(nullptr, std::numeric_limits<long>::max(), count);
    if (count > 0) {
      takeCardLines(lines);
      fields = 8;
    } else {
      fields = readCardCounting(card);
    }
  }
  return fields;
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
