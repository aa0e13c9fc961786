#include "cardfile/card_line.h"

#include <array>

#include "screen/number_format.h"
#include "screen/number_parse.h"

namespace talveron {
namespace {

// Bytes that cannot stand inside a quoted text of a card line: the quote ends it, a line end
// ends it early and a Ctrl+Z ends the file.
constexpr std::array<bool, 256> kNotInText = [] {
  std::array<bool, 256> stops{};
  for (const char c : kRefusedInCardFields) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}();

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when the reader's value of `token` is written back as `token` itself. Digits alone (up to
// 7, exact in single precision), or digits around one point with no more than 6 digits in all and
// a value of at least .001, in the shape the card-line form has (no leading zero, no trailing zero
// after the point), come back with the same digits; the card line tests try such decimals.
// Below .001 a few do not (.000986 comes back as 9.860001E-04), so those and every other shape
// are judged the slow way.
bool isCardLineNumber(std::string_view token) {
  size_t i = token.empty() || token[0] != '-' ? 0 : 1;
  const size_t first = i;
  while (i < token.size() && isDigit(token[i])) ++i;
  const size_t whole = i - first;
  // The form never starts with a zero but for 0 itself, and never writes -0.
  if (whole > 0 && token[first] == '0') return token == "0";
  if (i == token.size()) return whole > 0 && whole <= 7;
  if (token[i] == '.') {
    const size_t point = i++;
    while (i < token.size() && isDigit(token[i])) ++i;
    const size_t fraction = i - point - 1;
    if (i == token.size()) {
      if (fraction == 0 || token.back() == '0') return false;
      const bool belowAThousandth = whole == 0 && token.substr(point + 1, 3) == "000";
      if (whole + fraction <= 6 && !belowAThousandth) return true;
    }
  }
  return cardLineForm(numericValue(token)) == token;
}

}  // namespace

void appendCardLine(std::string& out, const CardRecord& card) {
  for (const std::string* text :
       {&card.name, &card.account, &card.expires, &card.address, &card.cityStateZip, &card.phone}) {
    out += '"';
    out += *text;
    out += "\",";
  }
  out += cardLineForm(card.creditLine);
  out += ',';
  out += cardLineForm(card.annualFee);
  out += "\r\n";
}

bool isCardLine(std::string_view raw) {
  const char* p = raw.data();
  const char* const end = p + raw.size();
  // The line end is checked first: its CR stops every scan of a text before the end of `raw`, so
  // the scans need no bounds check and p[1] after a stop is always inside `raw`.
  if (raw.size() < 2 || end[-2] != '\r' || end[-1] != '\n') return false;
  for (int text = 0; text < 6; ++text) {
    if (*p != '"') return false;
    const char* const start = ++p;
    while (!kNotInText[static_cast<unsigned char>(*p)]) ++p;
    // A longer text is read as its first characters, so its line is not that card's line.
    if (p[0] != '"' || p[1] != ',' || static_cast<size_t>(p - start) > kMaxTextLength) {
      return false;
    }
    p += 2;
  }
  const std::string_view numbers(p, static_cast<size_t>(end - 2 - p));
  const size_t comma = numbers.find(',');
  if (comma == std::string_view::npos) return false;
  return isCardLineNumber(numbers.substr(0, comma)) && isCardLineNumber(numbers.substr(comma + 1));
}

}  // namespace talveron
