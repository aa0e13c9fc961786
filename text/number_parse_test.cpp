/*
 * Table-driven checks of numericValue, parseNumberEntry and textEntryValue; scanNumber is
 * exercised through the first two. Floats are compared exactly, so an expected value must be the
 * very float that rounding yields. Table rows print their input on failure, which identifies the
 * case.
 */
#include "text/number_parse.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace talveron {
namespace {

TEST(NumericValue, ReadsTheNumberAtTheStart) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"7", 7},
      {" \t\n12", 12},
      {"1500abc", 1500},
      {"-2.5", -2.5f},
      {"+3", 3},
      {".5", 0.5f},
      {"5.", 5},
      {"1E3", 1000},
      {"1e-2", 0.01f},
      {"2E", 2},
      {"2E+", 2},
      {"abc", 0},
      {"", 0},
      {"$5", 0},
      {"-", 0},
      {".", 0},
      {"1,5", 1},
      {"1 2", 1},
      {"1E-50", 0},
      {"1E39", FLT_MAX},
      {"-1E39", -FLT_MAX},
      {"00012.50", 12.5f},
  };
  for (const auto& c : cases) EXPECT_EQ(numericValue(c.text), c.value) << c.text;
  // Built as a std::string because a C string would end at the zero byte and merely repeat the
  // empty case.
  EXPECT_EQ(numericValue(std::string{'\0', 'H'}), 0);
}

TEST(NumericValue, RoundsToSinglePrecision) {
  EXPECT_EQ(numericValue("0.1"), 0.1f);
  // Midway between the neighbouring floats 16777216 and 16777218, so the tie goes to the even one.
  // Its eight digits also keep it off numericValue's short path.
  EXPECT_EQ(numericValue("16777217"), 16777216.0f);
  EXPECT_EQ(numericValue("3.4028235E38"), FLT_MAX);
}

TEST(NumberEntry, AcceptsAndRefusesAsTyped) {
  const struct {
    const char* line;
    ValueVerdict verdict;
    float value;
  } cases[] = {
      {"", ValueVerdict::kAccepted, 0},        {"   ", ValueVerdict::kAccepted, 0},
      {" 25 ", ValueVerdict::kAccepted, 25},   {"-3", ValueVerdict::kAccepted, -3},
      {"1.5E2", ValueVerdict::kAccepted, 150}, {"1,500", ValueVerdict::kRefused, 0},
      {"$25", ValueVerdict::kRefused, 0},      {"25abc", ValueVerdict::kRefused, 0},
      {"1 2", ValueVerdict::kRefused, 0},      {"abc", ValueVerdict::kRefused, 0},
      {"25\t", ValueVerdict::kRefused, 0},     {"1E39", ValueVerdict::kOverflow, 0},
      {"-1E39", ValueVerdict::kOverflow, 0},   {"1E-60", ValueVerdict::kAccepted, 0},
  };
  for (const auto& c : cases) {
    const NumberEntry entry = parseNumberEntry(c.line);
    EXPECT_EQ(entry.verdict, c.verdict) << c.line;
    // For a refused or overflowing row the verdict alone is checked.
    if (c.verdict == ValueVerdict::kAccepted) {
      EXPECT_EQ(entry.value, c.value) << c.line;
    }
  }
}

TEST(TextEntry, AcceptsAndRefusesAsTyped) {
  const struct {
    const char* line;
    const char* value;  // nullptr: refused
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"  A:\\CARDS\\  ", "A:\\CARDS\\"},
      {"Springfield, ST", nullptr},
      {"\"Springfield, ST\"", "Springfield, ST"},
      {"  \"quoted\"   ", "quoted"},
      {"\"quoted\" x", nullptr},
      {"\"unclosed, text", "unclosed, text"},
      {"\"\"", ""},
      {"a\"b", "a\"b"},
      {"\t y ", "y"},
      {"trailing,", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> value = textEntryValue(c.line);
    // The null pointer keeps refusal distinct from an accepted empty text, such as a bare pair of
    // quotes gives.
    if (c.value == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.line;
    } else {
      // ASSERT leaves the test on failure, since dereferencing an empty optional below would be
      // undefined.
      ASSERT_TRUE(value.has_value()) << c.line;
      EXPECT_EQ(*value, c.value) << c.line;
    }
  }
}

}  // namespace
}  // namespace talveron
