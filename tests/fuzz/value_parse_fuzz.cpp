// Feeds arbitrary bytes to the number and text parsers behind readValue and numericValue and
// checks what must hold for every input: no crash or undefined behaviour, scans that stay inside
// the text, finite values, text values cut from the line itself, and the same answer however
// many blanks surround the entry.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/number_parse.h"

namespace {

using talveron::NumberEntry;
using talveron::ScannedNumber;
using talveron::ValueVerdict;

void require(bool condition, const char* what, std::string_view input) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\ninput (%zu bytes):", what, input.size());
  for (const char c : input) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

bool sameNumberEntry(const NumberEntry& a, const NumberEntry& b) {
  return a.verdict == b.verdict && a.value == b.value &&
         std::signbit(a.value) == std::signbit(b.value);
}

void checkScan(std::string_view text, size_t start) {
  const ScannedNumber number = talveron::scanNumber(text, start);
  require(number.end >= start && number.end <= text.size(), "scan end outside [start, size]", text);
  require(std::isfinite(number.value), "scanned value is not finite", text);
  if (!number.found) {
    require(number.value == 0.0f && !number.overflow, "no number but a value", text);
    return;
  }
  require(number.end > start, "a number was found in no characters", text);
  require(!number.overflow || std::fabs(number.value) == FLT_MAX,
          "overflow does not give the largest float", text);
  // Where the scan starts must not matter: the same number is read from the rest of the text.
  const ScannedNumber alone = talveron::scanNumber(text.substr(start));
  require(alone.found && alone.end + start == number.end && alone.overflow == number.overflow &&
              alone.value == number.value,
          "scan from an offset differs from a scan of the rest of the text", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Offsets: the start, the end, the middle, and one picked by the first byte.
  checkScan(input, 0);
  checkScan(input, input.size());
  checkScan(input, input.size() / 2);
  if (!input.empty()) checkScan(input, static_cast<unsigned char>(input[0]) % (input.size() + 1));

  const float value = talveron::numericValue(input);
  require(std::isfinite(value), "numericValue is not finite", input);

  const NumberEntry entry = talveron::parseNumberEntry(input);
  require(std::isfinite(entry.value), "number entry value is not finite", input);
  if (entry.verdict == ValueVerdict::kAccepted) {
    require(entry.value == value, "accepted number differs from numericValue", input);
  } else {
    require(entry.value == 0.0f, "a refused number entry carries a value", input);
  }
  // An entry that is one number (accepted, or refused as too large) is read the same way by the
  // C library: the same value where it reports no range error, an infinity exactly when the
  // entry overflows.
  if (entry.verdict == ValueVerdict::kAccepted || entry.verdict == ValueVerdict::kOverflow) {
    const std::string typed(input);
    errno = 0;
    const float reference = std::strtof(typed.c_str(), nullptr);
    const bool rangeError = errno == ERANGE;
    require(std::isinf(reference) == (entry.verdict == ValueVerdict::kOverflow),
            "overflow differs from strtof's", input);
    if (!rangeError) {
      require(entry.value == reference, "accepted number differs from strtof", input);
    }
  }

  // Blanks before an entry and spaces after it change nothing.
  const std::string padded = " \t\n" + std::string(input) + "   ";
  require(sameNumberEntry(talveron::parseNumberEntry(padded), entry),
          "surrounding blanks change the number entry", input);
  require(talveron::numericValue(padded) == value, "leading blanks change numericValue", input);

  const std::optional<std::string_view> text = talveron::textEntryValue(input);
  if (text) {
    require(input.find(*text) != std::string_view::npos, "text value is not part of the line",
            input);
    const size_t first = input.find_first_not_of(" \t\n");
    if (first != std::string_view::npos && input[first] == '"') {
      require(text->find('"') == std::string::npos, "a quoted value holds a quote", input);
    } else {
      require(text->find(',') == std::string::npos, "an unquoted value holds a comma", input);
      require(text->empty() || (text->front() != ' ' && text->back() != ' '),
              "an unquoted value starts or ends with a space", input);
    }
  }
  require(talveron::textEntryValue(" \t\n" + std::string(input)) == text,
          "leading blanks change the text entry", input);
  return 0;
}
