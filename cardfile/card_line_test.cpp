/*
 * Holds the quick judgement of card lines against the slow one: bytes are a card line when the
 * card read from them, written again, gives the same bytes. A table of odd lines is checked both
 * ways, then short numbers in bulk against the number formatter. The last test takes lines that
 * cardLineLength accepts and compares the texts cut out of them with the card they were written
 * from. This agreement is what allows a kept card to be copied without being written again.
 */
#include "cardfile/card_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardfile/card_file.h"
#include "cardfile/card_reader.h"
#include "tests/support/card_line_check.h"
#include "tests/support/harness.h"
#include "text/number_format.h"
#include "text/number_parse.h"

namespace talveron {
namespace {

using testing::Harness;

// Ends with the comma after the sixth text, so the numbers can follow directly.
const std::string kTexts =
    R"("First Bank","1234","11/91","P.O. Box 15","Springfield ST 00000","555",)";

// A line of the six texts above and two numbers as given.
std::string withNumbers(const std::string& numbers) {
  return kTexts + numbers + "\r\n";
}

// What isCardLine stands for: the card the reader reads from the bytes, written as its card line,
// is the bytes again.
bool readsBackAsItself(const std::string& bytes) {
  Harness h;
  h.writeFile("MDX.DAT", bytes);
  const std::unique_ptr<CardReader> opened = openCardReader(h.app.choice(), h.path("MDX.DAT"));
  CardReader& reader = *opened;
  if (reader.atEnd()) return false;
  CardRecord card;
  reader.readCard(card);
  // One card is read but all the bytes are compared, so a second line or a stray byte after the
  // first makes this false.
  return cardLine(card) == bytes;
}

TEST(IsCardLine, TellsCardLinesFromOtherBytes) {
  // Several cases are pairs on either side of a limit: 255 characters against 256, or 9999999
  // against 10000000, which the form writes as 1E+07. The value .000986 has a good shape but comes
  // back as 9.860001E-04, so shape alone cannot accept it.
  const struct {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"a plain card", withNumbers("1500,20"), true},
      {"a text of 255 characters",
       "\"" + std::string(255, 'x') + R"(","","","","","",1,1)" + "\r\n", true},
      {"a text longer than the reader keeps",
       "\"" + std::string(256, 'x') + R"(","","","","","",1,1)" + "\r\n", false},
      {"empty texts",
       R"("","","","","","",.5,-3)"
       "\r\n",
       true},
      {"commas and spaces inside quotes",
       R"(" Bank, Inc. ","12,34","","Box 1, Suite 2","","",25,0)"
       "\r\n",
       true},
      {"bytes above 127 and control bytes", "\"\xe9\xff\x01\",\"\t\",\"\",\"\",\"\",\"\",1,1\r\n",
       true},
      {"decimals", withNumbers("25.5,-.05"), true},
      {"seven digits", withNumbers("9999999,-1234567"), true},
      {"exponent forms", withNumbers("1E+07,1.234567E+07"), true},
      {"small values", withNumbers(".001,.0001"), true},
      {"a value that reads back as another", withNumbers(".000986,1"), false},
      {"a leading zero", withNumbers("020,1"), false},
      {"zero before the point", withNumbers("0.5,1"), false},
      {"a trailing zero", withNumbers("1.50,1"), false},
      {"a trailing point", withNumbers("5.,1"), false},
      {"a point alone", withNumbers(".,1"), false},
      {"minus zero", withNumbers("-0,1"), false},
      {"a plus sign", withNumbers("+5,1"), false},
      {"eight digits", withNumbers("10000000,1"), false},
      {"a small exponent", withNumbers("1e7,1"), false},
      {"no number", withNumbers(",1"), false},
      {"a space before a number", withNumbers(" 1500,20"), false},
      {"a space after a number", withNumbers("1500,20 "), false},
      {"a space between fields",
       R"("A", "1","2","3","4","5",6,7)"
       "\r\n",
       false},
      {"an unquoted text",
       R"(A,"1","2","3","4","5",6,7)"
       "\r\n",
       false},
      {"a quote inside a text",
       R"("A"B","1","2","3","4","5",6,7)"
       "\r\n",
       false},
      {"a Ctrl+Z inside a text", "\"A\x1a\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n", false},
      {"a quote left open to the line end", "\"A\r\n", false},
      {"a carriage return inside a text", "\"A\rB\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n", false},
      {"a line end alone", "\r\n", false},
      {"texts without numbers",
       R"("A","1","2","3","4","5",)"
       "\r\n",
       false},
      {"a line feed alone", withNumbers("1500,20").substr(0, kTexts.size() + 7) + "\n", false},
      {"a carriage return alone", kTexts + "1500,20\r", false},
      {"no line end", kTexts + "1500,20", false},
      {"a ninth field", withNumbers("1500,20,3"), false},
      {"a missing number", withNumbers("1500"), false},
      {"a missing text",
       R"("A","1","2","3","4",6,7)"
       "\r\n",
       false},
      {"bytes after the line end", withNumbers("1500,20") + "x", false},
      {"two lines", withNumbers("1500,20") + withNumbers("1500,20"), false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isCardLine(c.bytes), c.expected) << c.name;
    // The table itself agrees with the reader.
    EXPECT_EQ(readsBackAsItself(c.bytes), c.expected) << c.name;
  }
}

// The slow judgement of a number: the value the reader takes, in the card-line form.
bool numberReadsBack(const std::string& token) {
  return cardLineForm(numericValue(token)) == token;
}

// The decimals the shape rule judges without formatting, against the slow judgement: all of up to
// five digits, every 29th of six digits, and every eleventh with a minus sign. (A sweep of all
// of them, either sign, passes too, but takes seconds.)
TEST(IsCardLine, JudgesShortNumbersAsTheSlowWayDoes) {
  // Counts the decimals before any are left out, so the sampling below is spread evenly over the
  // six-digit ones.
  long step = 0;
  for (int total = 1; total <= 6; ++total) {
    int limit = 1;
    for (int k = 0; k < total; ++k) limit *= 10;
    for (int whole = 0; whole < total; ++whole) {
      // With digits before the point, v starts at limit / 10 so that the first is not a zero. With
      // none, small values count too and get their zeros back below: for three digits, 5 becomes
      // .005, while 125 with one digit before the point becomes 1.25.
      for (int v = whole > 0 ? limit / 10 : 1; v < limit; ++v) {
        if (v % 10 == 0) continue;  // the form has no trailing zero after the point
        ++step;
        if (total == 6 && step % 29 != 0) continue;
        std::string digits = std::to_string(v);
        digits.insert(0, static_cast<size_t>(total) - digits.size(), '0');
        const auto w = static_cast<size_t>(whole);
        const std::string token = digits.substr(0, w) + "." + digits.substr(w);
        ASSERT_EQ(isCardLine(withNumbers(token + ",0")), numberReadsBack(token)) << token;
        // 29 and 11 share no factor, so one in eleven of the sampled six-digit decimals still gets
        // its minus sign. These go in as the second number, so both places in the line are tried.
        if (step % 11 == 0) {
          ASSERT_EQ(isCardLine(withNumbers("0,-" + token)), numberReadsBack("-" + token)) << token;
        }
      }
    }
  }
  // Whole numbers around the change of form at eight digits, and around 8388608 and 16777216, the
  // powers of two (23 and 24) where single precision runs out of fraction bits and then of odd
  // numbers.
  for (const int v : {1, 9, 10, 99999, 1000000, 8388608, 9999999, 10000000, 16777216}) {
    for (const std::string& token : {std::to_string(v), "-" + std::to_string(v)}) {
      EXPECT_EQ(isCardLine(withNumbers(token + ",0")), numberReadsBack(token)) << token;
    }
  }
}

TEST(CardLineTexts, AreTheFieldsTheReaderReads) {
  // Commas, spaces and control bytes must come through as part of a text, and the 255-character
  // texts stand first and last. The 1e7 is written with an exponent, so its line is accepted by
  // formatting the value and not by its shape.
  const CardRecord cards[] = {
      {"First Bank", "1234", "11/91", "P.O. Box 15", "Springfield ST 00000", "555", 1500, 20},
      {"", "", "", "", "", "", 0, 0},
      {"a", "", "b,c", "", " d ", "\x01\x82,", .5f, -3},
      {std::string(255, 'n'), "1", "2", "3", "4", std::string(255, 'p'), 1e7f, 0},
  };
  for (const CardRecord& card : cards) {
    const std::string line = cardLine(card);
    // Must hold before the texts are taken: cardLineTexts trusts the quotes to be where a measured
    // line has them.
    ASSERT_EQ(cardLineLength(line), line.size()) << line;
    // The texts are views into `line`, so they are good only while it lives unchanged.
    const std::array<std::string_view, 6> texts = cardLineTexts(line);
    EXPECT_EQ(texts[0], card.name);
    EXPECT_EQ(texts[1], card.account);
    EXPECT_EQ(texts[2], card.expires);
    EXPECT_EQ(texts[3], card.address);
    EXPECT_EQ(texts[4], card.cityStateZip);
    EXPECT_EQ(texts[5], card.phone);
    // The name is found by a separate search for its closing quote, so it is checked apart from
    // texts[0].
    EXPECT_EQ(cardLineName(line), card.name);
  }
}

}  // namespace
}  // namespace talveron
