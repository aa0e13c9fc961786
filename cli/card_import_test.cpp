/*
 * Checks both import functions with whole files given as text. Each format has one test of
 * accepted input, which compares complete records, and one table of refused inputs, which compares
 * the exact line and wording of the refusal. A change to a message in the import code therefore
 * has to be made here too.
 */
#include "cli/card_import.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

const std::string kHeader =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n";
// Passes every check; placed before a bad card, it shows that the reported line is that of the bad
// card and not of the first one.
const std::string kGood =
    "First Bank,1234,11/91,P.O. Box 15,Springfield ST 00000,800-555,1500,20\r\n";

// One input covers several rules: the byte order mark is skipped, the quoted comma stays in the
// name, the accented letter becomes byte 0x82, ".5" reads as 0.5 and the empty fee as 0.
TEST(CsvImport, ReadsCardsInCodePage437) {
  const ImportedCards imported =
      cardsFromCsv("\xEF\xBB\xBF" + kHeader + kGood + "\"Caf\u00e9, Inc.\",,,,,,.5,\r\n");
  ASSERT_EQ(imported.cards.size(), 2u);
  EXPECT_EQ(imported.cards[0], (CardRecord{"First Bank", "1234", "11/91", "P.O. Box 15",
                                           "Springfield ST 00000", "800-555", 1500, 20}));
  EXPECT_EQ(imported.cards[1], (CardRecord{"Caf\x82, Inc.", "", "", "", "", "", 0.5f, 0}));
}

TEST(CsvImport, ACardThatCannotBeStoredRefusesTheFileAndNamesItsLine) {
  // One character over the limit; the check after the loop covers the longest name that still
  // fits.
  const std::string tooLong(256, 'x');
  const struct {
    std::string text;
    int line;
    std::string why;
  } cases[] = {
      {"name,account\r\n", 1,
       "the first line is not the header row "
       "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee"},
      {"", 1,
       "the first line is not the header row "
       "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee"},
      {kHeader + kGood + "\"Big \"\"Q\"\" Bank\",1,2,3,4,5,6,7\r\n", 3,
       "the name holds a double quote, which a card cannot store"},
      {kHeader + "A,\"1\r\n2\",2,3,4,5,6,7\r\n", 2,
       "the account holds a line end, which a card cannot store"},
      {kHeader + "A,1,2,3,4,\"5\x1a\",6,7\r\n", 2,
       "the phone holds a Ctrl+Z, which a card cannot store"},
      {kHeader + "A,1,2,\u25d9,4,5,6,7\r\n", 2,
       "the address holds the sign of a double quote, a line end or a Ctrl+Z, which a card "
       "cannot store"},
      {kHeader + kGood + tooLong + ",1,2,3,4,5,6,7\r\n", 3,
       "the name is longer than 255 characters"},
      {kHeader + "A,1,2,3,\u20ac,5,6,7\r\n", 2,
       "the city_state_zip holds \u20ac (U+20AC), which code page 437 lacks"},
      {kHeader + "A,1,\xff,3,4,5,6,7\r\n", 2, "the expires is not valid UTF-8"},
      {kHeader + kGood + kGood + "A,1,2,3,4,5,6\r\n", 4, "a field is missing (7 of 8)"},
      {kHeader + "A,1,2,3,4,5,6,7,8\r\n", 2, "the line has more than 8 fields"},
      {kHeader + "A,1,2,3,4,5,$1500,7\r\n", 2, "the credit_line is not a number"},
      {kHeader + "A,1,2,3,4,5,6,7x\r\n", 2, "the annual_fee is not a number"},
      {kHeader + "A,1,2,3,4,5,6,1e99\r\n", 2, "the annual_fee is not a number"},
      {kHeader + "A,\"open\r\n", 2, "a quoted field is not closed"},
  };
  for (const auto& c : cases) {
    try {
      cardsFromCsv(c.text);
      // Reached only when nothing was thrown. It records a failure without ending the test, so the
      // remaining cases still run, and the printed text tells which case it was.
      ADD_FAILURE() << c.text;
    } catch (const ImportRefused& refused) {
      EXPECT_EQ(refused.line, c.line) << c.text;
      EXPECT_EQ(refused.why, c.why) << c.text;
    }
  }
  // 255 characters are one card.
  EXPECT_EQ(cardsFromCsv(kHeader + std::string(255, 'x') + ",1,2,3,4,5,6,7\r\n").cards.size(), 1u);
}

// Two of the four items are cards. The first has no custom fields, so its expiry is built from
// month and year as "03/2027"; in the second the Expires field wins with "3/27". A null number
// becomes an empty text and a null fee 0. The notes, the cardholder's name and the field "Other"
// are dropped without a refusal.
TEST(BitwardenImport, TakesCardItemsAndLeavesOutTheRest) {
  const ImportedCards imported = cardsFromBitwarden(R"({
  "encrypted": false,
  "items": [
    {"type": 1, "name": "a login", "login": {}},
    {"type": 3, "name": "Caf\u00e9 Card", "notes": "kept elsewhere",
     "card": {"cardholderName": "Jo", "number": "4111", "expMonth": "3", "expYear": "2027"}},
    {"type": 3, "name": "Full", "card": {"number": null, "expMonth": "3", "expYear": "2027"},
     "fields": [{"name": "Expires", "value": "3/27", "type": 0},
                {"name": "Address", "value": "Box 1", "type": 0},
                {"name": "City State Zip", "value": "Town", "type": 0},
                {"name": "Phone", "value": "555", "type": 0},
                {"name": "Credit Line", "value": "1500", "type": 0},
                {"name": "Annual Fee", "value": null, "type": 0},
                {"name": "Other", "value": "ignored", "type": 0}]},
    {"type": 2, "name": "a note"}
  ]
})");
  ASSERT_EQ(imported.cards.size(), 2u);
  EXPECT_EQ(imported.leftOut, 2);
  EXPECT_EQ(imported.cards[0], (CardRecord{"Caf\x82 Card", "4111", "03/2027", "", "", "", 0, 0}));
  EXPECT_EQ(imported.cards[1], (CardRecord{"Full", "", "3/27", "Box 1", "Town", "555", 1500, 0}));
}

TEST(BitwardenImport, RefusalsNameTheItemsLine) {
  const struct {
    // Views are enough here, as these texts are literals; the CSV table joins its texts at run
    // time and has to own them.
    std::string_view text;
    int line;
    std::string_view why;
  } cases[] = {
      {"{\"encrypted\": true, \"items\": []}", 1, "the export is encrypted; export it unencrypted"},
      {"{\"folders\": []}", 1, "not a Bitwarden export: it has no items"},
      {"{\"items\": [\n{\"type\": 3,\n\"card\": {}}]}", 2, "the card item has no name"},
      {"{\"items\": [\n\n{\"type\": 3, \"name\": \"x\"}]}", 3, "the card item has no card"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"say \\\"hi\\\"\", \"card\": {}}]}", 2,
       "the name holds a double quote, which a card cannot store"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"x\", \"card\": {\"number\": [1]}}]}", 2,
       "the number is not a text"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"x\", \"card\": {},\n\"fields\": [\n"
       "{\"name\": \"Credit Line\", \"value\": \"lots\"}]}]}",
       2, "the credit_line is not a number"},
      {"{\"items\": [\n{\"type\": 3,,}]}", 2, "not JSON: a string expected"},
  };
  for (const auto& c : cases) {
    try {
      cardsFromBitwarden(c.text);
      ADD_FAILURE() << c.text;
    } catch (const ImportRefused& refused) {
      EXPECT_EQ(refused.line, c.line) << c.text;
      EXPECT_EQ(refused.why, c.why) << c.text;
    }
  }
}

}  // namespace
}  // namespace talveron
