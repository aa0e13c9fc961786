/*
 * Holds float values beside the exact texts expected from displayForm, cardLineForm and
 * formatMoney. The tables concentrate on the edges: where fixed form gives way to exponent form,
 * where a field becomes too small, and where binary values fall on or just beside a decimal half.
 */
#include "text/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace talveron {
namespace {

struct DisplayCase {
  float value;
  const char* text;
};

TEST(DisplayForm, MatchesTheWrittenTexts) {
  const DisplayCase cases[] = {
      {1, " 1 "},
      {0.5f, " .5 "},
      {-3, "-3 "},
      {1500, " 1500 "},
      {1234567, " 1234567 "},
      {10000000, " 1E+07 "},
      {12345678, " 1.234568E+07 "},
      {0.00000001f, " 1E-08 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {12.5f, " 12.5 "},
      {0.05f, " .05 "},
      {-2.5f, "-2.5 "},
      {25.5f, " 25.5 "},
      {0.1f, " .1 "},              // 0.100000001490116... rounds to 7 digits
      {0.0000001f, " .0000001 "},  // a digit 7 places after the point is still fixed
      {0.01234567f, " 1.234567E-02 "},
      {9999999.0f, " 9999999 "},
      {9999999.5f, " 1E+07 "},    // rounding carries into an eighth digit
      {1234567.5f, " 1234568 "},  // an exact half rounds up
      {1234566.5f, " 1234567 "},
      {FLT_MAX, " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38 "},
  };
  for (const DisplayCase& c : cases) EXPECT_EQ(displayForm(c.value), c.text) << c.value;
}

TEST(CardLineForm, DropsTheSignSpaceAndTrailingSpace) {
  EXPECT_EQ(cardLineForm(1500), "1500");
  EXPECT_EQ(cardLineForm(25.5f), "25.5");
  EXPECT_EQ(cardLineForm(0.5f), ".5");
  EXPECT_EQ(cardLineForm(-3), "-3");
  EXPECT_EQ(cardLineForm(10000000), "1E+07");
  EXPECT_EQ(cardLineForm(0), "0");
}

struct MoneyCase {
  float value;
  const char* creditLine;
  const char* annualFee;
};

// The patterns leave 5 and 3 positions before the point, and a minus sign uses one. So -1234 needs
// 5: it fits the credit line but gets the "%" mark as a fee. From 5 positions too many the
// card-line form takes over: 12345678 needs 8, which is 3 over in one pattern and 5 over in the
// other.
TEST(FormatMoney, MatchesBothPatterns) {
  const MoneyCase cases[] = {
      {1500, "$ 1500.00", "$%1500.00"},
      {25, "$   25.00", "$ 25.00"},
      {0.5f, "$    0.50", "$  0.50"},
      {0, "$    0.00", "$  0.00"},
      {-25.5f, "$  -25.50", "$-25.50"},
      {12345, "$12345.00", "$%12345.00"},
      {123456, "$%123456.00", "$%123456.00"},
      {0.125f, "$    0.13", "$  0.13"},
      {-0.125f, "$   -0.13", "$ -0.13"},
      {-0.001f, "$    0.00", "$  0.00"},
      {99999.99f, "$99999.99", "$%99999.99"},
      {-1234, "$-1234.00", "$%-1234.00"},
      {999.995f, "$  999.99", "$999.99"},  // exactly 999.994995..., so it rounds down
      {1234567, "$%1234567.00", "$%1234567.00"},
      {12345678, "$%12345678.00", "$%1.234568E+07"},
      {1e9f, "$%1E+09", "$%1E+09"},
      {123456789.0f, "$%123456792.00", "$%1.234568E+08"},
  };
  for (const MoneyCase& c : cases) {
    EXPECT_EQ(formatMoney(c.value, kCreditLinePattern), c.creditLine) << c.value;
    EXPECT_EQ(formatMoney(c.value, kAnnualFeePattern), c.annualFee) << c.value;
  }
}

TEST(FormatMoney, RoundsTheExactValueAwayFromZeroAtHalves) {
  // 0.375 and 2.5 are exact halves in binary; 0.015 is slightly below a half.
  EXPECT_EQ(formatMoney(0.375f, kAnnualFeePattern), "$  0.38");
  // Rounding works on the magnitude, so a negative half moves down, away from zero.
  EXPECT_EQ(formatMoney(-0.375f, kAnnualFeePattern), "$ -0.38");
  EXPECT_EQ(formatMoney(0.015f, kAnnualFeePattern), "$  0.01");
  // Rounding comes before the width check: the carry to 1000 needs a fourth position where the
  // pattern has 3.
  EXPECT_EQ(formatMoney(999.999f, kAnnualFeePattern), "$%1000.00");
}

}  // namespace
}  // namespace talveron
