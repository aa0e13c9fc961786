/*
 * Turns typed text into single-precision numbers or into a slice of the line. scanNumber rewrites
 * what it reads into the form std::from_chars accepts and reports value, overflow and stopping
 * point; numericValue keeps just the value, while parseNumberEntry also judges what follows it.
 * textEntryValue works on the line's characters without scanning numbers.
 */
#include "text/number_parse.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace talveron {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

size_t skipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

// Narrower than isBlank: a tab or line feed gives false. True when i is already at the end.
bool onlySpacesFrom(std::string_view text, size_t i) {
  for (; i < text.size(); ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

// The power of ten of the first significant digit of a mantissa such as "0012.5" or ".003".
int leadingPower(std::string_view mantissa) {
  const size_t point = mantissa.find('.');
  const size_t intEnd = point == std::string_view::npos ? mantissa.size() : point;
  for (size_t i = 0; i < mantissa.size(); ++i) {
    if (!isDigit(mantissa[i]) || mantissa[i] == '0') continue;
    // In "0012.5" the 1 is at index 2 and intEnd is 4, giving 4 - 2 - 1 = 1, the tens; in ".003"
    // the 3 is at index 3 and intEnd is 0, giving -3.
    return i < intEnd ? static_cast<int>(intEnd - i) - 1 : -static_cast<int>(i - intEnd);
  }
  return 0;
}

}  // namespace

ScannedNumber scanNumber(std::string_view text, size_t start) {
  ScannedNumber result;
  size_t i = skipBlanks(text, start);
  result.end = i;
  std::string normalized;  // sign, mantissa and exponent in from_chars' syntax
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A plus is dropped because from_chars does not accept one before the mantissa.
    if (text[i] == '-') normalized += '-';
    ++i;
  }
  const size_t mantissaStart = normalized.size();
  size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) normalized += text[i];
  if (i < text.size() && text[i] == '.') {
    normalized += '.';
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) normalized += text[i];
  }
  // end stays just past the blanks here, so a lone sign or point counts as not taken.
  if (digits == 0) return result;
  const std::string mantissa = normalized.substr(mantissaStart);
  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    for (; i < text.size() && isDigit(text[i]); ++i) {
      // The cap keeps exponent at 999999 or less, so a long run of digits cannot overflow it;
      // further digits are still consumed.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  result.found = true;
  result.end = i;
  normalized += 'e' + std::to_string(exponent);
  float value = 0.0f;
  const auto parsed = std::from_chars(normalized.data(), normalized.data() + normalized.size(),
                                      value, std::chars_format::general);
  // from_chars leaves value unchanged in this case, so the digits must tell which end was passed:
  // 1E39 gives 0 + 39, too large, and 1E-50 gives 0 - 50, too small.
  if (parsed.ec == std::errc::result_out_of_range) {
    // Out of range is either a value too small to hold, which is 0, or an overflow.
    const bool large = leadingPower(mantissa) + exponent > 0;
    result.overflow = large;
    value = large ? FLT_MAX : 0.0f;
    if (normalized[0] == '-') value = -value;
  } else if (std::isinf(value)) {
    result.overflow = true;
    value = std::copysign(FLT_MAX, value);
  }
  result.value = value;
  return result;
}

float numericValue(std::string_view text) {
  // Most numbers are a few plain digits; those are exact in a float and need no conversion.
  if (!text.empty() && text.size() <= 7) {
    // Seven digits reach 9999999 at most, below 2^24, up to which a float holds every integer.
    uint32_t value = 0;
    size_t i = 0;
    while (i < text.size() && isDigit(text[i]))
      value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
    if (i == text.size()) return static_cast<float>(value);
  }
  return scanNumber(text).value;
}

NumberEntry parseNumberEntry(std::string_view line) {
  const size_t first = skipBlanks(line, 0);
  if (onlySpacesFrom(line, first)) return {ValueVerdict::kAccepted, 0.0f};
  const ScannedNumber number = scanNumber(line, first);
  if (!number.found || !onlySpacesFrom(line, number.end)) return {ValueVerdict::kRefused, 0.0f};
  // Comes after the check of trailing text, so "1E39x" is refused rather than reported as
  // overflow.
  if (number.overflow) return {ValueVerdict::kOverflow, 0.0f};
  return {ValueVerdict::kAccepted, number.value};
}

std::optional<std::string_view> textEntryValue(std::string_view line) {
  const size_t first = skipBlanks(line, 0);
  if (first < line.size() && line[first] == '"') {
    const size_t close = line.find('"', first + 1);
    // Without a closing quote the rest of the line is the value, trailing spaces included.
    if (close == std::string_view::npos) return line.substr(first + 1);
    if (!onlySpacesFrom(line, close + 1)) return std::nullopt;
    return line.substr(first + 1, close - first - 1);
  }
  const size_t comma = line.find(',', first);
  if (comma != std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(first);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

}  // namespace talveron
