#include "text/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace talveron {
namespace {

// A decimal number as digits d0 d1 d2 ... (d0 != '0') worth d0.d1d2... x 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;  // empty for zero
  int exponent = 0;
};

void dropTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

// The exact decimal value of a float. Integers below 2^24 take a fast path; every other
// value goes through a scientific form long enough to hold all of a float's digits.
Decimal exactDecimal(float value) {
  Decimal d;
  if (value == 0.0f || !std::isfinite(value)) return d;
  d.negative = value < 0;
  const float magnitude = std::fabs(value);
  char buffer[200];
  if (magnitude < 16777216.0f && magnitude == std::floor(magnitude)) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(magnitude)).ptr;
    d.digits.assign(buffer, end);
    d.exponent = static_cast<int>(d.digits.size()) - 1;
  } else {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(magnitude),
                             std::chars_format::scientific, 150)
                   .ptr;
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    const size_t e = text.find('e');
    d.digits.push_back(text[0]);
    d.digits.append(text.substr(2, e - 2));
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    d.exponent);
  }
  dropTrailingZeros(d);
  return d;
}

// Keeps the digits whose place value is 10^place or more; a first dropped digit of 5 or more
// rounds the magnitude up.
Decimal roundAtPlace(Decimal d, int place) {
  if (d.digits.empty()) return d;
  const int keep = d.exponent - place + 1;
  if (keep < 0) return Decimal{};
  if (keep == 0) {
    if (d.digits[0] < '5') return Decimal{};
    return Decimal{d.negative, "1", place};
  }
  if (static_cast<size_t>(keep) >= d.digits.size()) return d;
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
      d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  dropTrailingZeros(d);
  return d;
}

// The digits before the point ("" for a magnitude below 1).
std::string integerDigits(const Decimal& d) {
  if (d.digits.empty() || d.exponent < 0) return "";
  std::string out = d.digits.substr(0, static_cast<size_t>(d.exponent) + 1);
  out.resize(static_cast<size_t>(d.exponent) + 1, '0');
  return out;
}

// The digits after the point, padded with zeros to at least minimum digits.
std::string fractionDigits(const Decimal& d, size_t minimum) {
  std::string out;
  if (!d.digits.empty()) {
    if (d.exponent < -1) out.assign(static_cast<size_t>(-d.exponent - 1), '0');
    const size_t first = d.exponent >= 0 ? static_cast<size_t>(d.exponent) + 1 : 0;
    if (first < d.digits.size()) out.append(d.digits.substr(first));
  }
  if (out.size() < minimum) out.resize(minimum, '0');
  return out;
}

// The magnitude with at most 7 significant digits, in fixed or exponent form.
std::string magnitudeText(const Decimal& exact) {
  if (exact.digits.empty()) return "0";
  const Decimal d = roundAtPlace(exact, exact.exponent - 6);
  const int significant = static_cast<int>(d.digits.size());
  const int placesAfterPoint = significant - 1 - d.exponent;
  if (d.exponent >= 7 || placesAfterPoint > 7) {
    std::string out(1, d.digits[0]);
    if (significant > 1) out += "." + d.digits.substr(1);
    const int e = std::abs(d.exponent);
    out += d.exponent < 0 ? "E-" : "E+";
    out += static_cast<char>('0' + e / 10 % 10);
    out += static_cast<char>('0' + e % 10);
    return out;
  }
  std::string out = integerDigits(d);
  const std::string fraction = fractionDigits(d, 0);
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace

std::string displayForm(float value) {
  const Decimal exact = exactDecimal(value);
  const bool negative = exact.negative && !exact.digits.empty();
  return (negative ? "-" : " ") + magnitudeText(exact) + " ";
}

std::string cardLineForm(float value) {
  std::string text = displayForm(value);
  text.pop_back();
  if (text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string formatMoney(float value, std::string_view pattern) {
  const size_t point = pattern.find('.');
  const int positions =
      static_cast<int>(point == std::string_view::npos ? pattern.size() : point) - 1;
  const Decimal cents = roundAtPlace(exactDecimal(value), -2);
  const bool negative = cents.negative && !cents.digits.empty();
  std::string digits = integerDigits(cents);
  const int needed = static_cast<int>(digits.size()) + (negative ? 1 : 0);
  if (needed - positions >= 5) return "$%" + cardLineForm(value);
  if (digits.empty() && needed < positions) digits = "0";
  const std::string number = (negative ? "-" : "") + digits + "." + fractionDigits(cents, 2);
  if (needed > positions) return "$%" + number;
  const int width = positions + 3;
  return "$" + std::string(static_cast<size_t>(width) - number.size(), ' ') + number;
}

}  // namespace talveron
