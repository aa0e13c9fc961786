#include "cardfile/card_line.h"

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/number_format.h"
#include "text/number_parse.h"

namespace talveron {
namespace {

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

namespace {

// What one scan of the bytes up to the first line feed finds: where the quotes are (a card line
// has exactly twelve), where the line feed is, and the first carriage return or Ctrl+Z (in a card
// line only the carriage return just before the line feed).
struct LineScan {
  static constexpr int kQuotes = 12;
  size_t quotes[kQuotes] = {};
  int quoteCount = 0;
  size_t lineFeed = std::string_view::npos;
  size_t firstStop = std::string_view::npos;

  // Takes the marks of the bytes from `at` on (bit n: byte at + n); false once the bytes cannot
  // be a card line.
  bool take(size_t at, uint32_t quoteBits, uint32_t lineFeedBits, uint32_t stopBits) {
    if (lineFeedBits != 0) {
      const int bit = __builtin_ctz(lineFeedBits);
      lineFeed = at + static_cast<size_t>(bit);
      const uint32_t before = (uint32_t{1} << bit) - 1;
      quoteBits &= before;
      stopBits &= before;
    }
    if (stopBits != 0 && firstStop == std::string_view::npos) {
      firstStop = at + static_cast<size_t>(__builtin_ctz(stopBits));
    }
    for (; quoteBits != 0; quoteBits &= quoteBits - 1) {
      if (quoteCount == kQuotes) return false;
      quotes[quoteCount++] = at + static_cast<size_t>(__builtin_ctz(quoteBits));
    }
    return true;
  }
};

// Marks the bytes of `line`, 16 at a time where SSE2 is there, then one at a time, up to the
// first line feed. False when there is none or the bytes cannot be a card line.
bool scanLine(std::string_view line, LineScan& scan) {
  const char* const data = line.data();
  size_t at = 0;
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8(26);
  const auto bits = [](__m128i marks) { return static_cast<uint32_t>(_mm_movemask_epi8(marks)); };
  for (; at + 16 <= line.size() && scan.lineFeed == std::string_view::npos; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    if (!scan.take(at, bits(_mm_cmpeq_epi8(chunk, quote)), bits(_mm_cmpeq_epi8(chunk, lineFeed)),
                   bits(_mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn),
                                     _mm_cmpeq_epi8(chunk, ctrlZ))))) {
      return false;
    }
  }
#endif
  for (; at < line.size() && scan.lineFeed == std::string_view::npos; ++at) {
    const char c = data[at];
    if (!scan.take(at, c == '"', c == '\n', c == '\r' || c == 26)) return false;
  }
  return scan.lineFeed != std::string_view::npos;
}

}  // namespace

size_t cardLineLength(std::string_view bytes) {
  LineScan scan;
  if (!scanLine(bytes, scan) || scan.quoteCount != LineScan::kQuotes || scan.quotes[0] != 0) {
    return 0;
  }
  const size_t end = scan.lineFeed;
  // Nothing but the CR of the line end may stop a reader inside the line.
  if (scan.firstStop != end - 1 || bytes[end - 1] != '\r') return 0;
  // Six quoted texts, one comma between them and after the last; no text longer than the
  // reader keeps (a longer one reads as its first characters, so its line is not that card's).
  for (int text = 0; text < 6; ++text) {
    const size_t open = scan.quotes[2 * text];
    const size_t close = scan.quotes[2 * text + 1];
    if (close - open - 1 > kMaxTextLength || bytes[close + 1] != ',') return 0;
    if (text < 5 && scan.quotes[2 * text + 2] != close + 2) return 0;
  }
  const size_t first = scan.quotes[LineScan::kQuotes - 1] + 2;
  const std::string_view numbers = bytes.substr(first, end - 1 - first);
  // The numbers are short: a loop finds the comma sooner than a call to memchr.
  size_t comma = 0;
  while (comma < numbers.size() && numbers[comma] != ',') ++comma;
  if (comma == numbers.size() || !isCardLineNumber(numbers.substr(0, comma)) ||
      !isCardLineNumber(numbers.substr(comma + 1))) {
    return 0;
  }
  return end + 1;
}

std::array<std::string_view, 6> cardLineTexts(std::string_view line) {
  std::array<std::string_view, 6> texts;
  size_t open = 0;
  for (std::string_view& text : texts) {
    const size_t close = line.find('"', open + 1);
    text = line.substr(open + 1, close - open - 1);
    open = line.find('"', close + 1);
  }
  return texts;
}

}  // namespace talveron
