/*
 * Checks the CSV writer and reader, partly against each other: what appendCsvField writes must
 * come back from readCsv unchanged. The other tests feed the reader fixed texts and compare the
 * line numbers kept in records and in thrown errors.
 */
#include "cli/csv.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

using Fields = std::vector<std::string>;

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::string_view field;
    std::string_view written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {" spaced ", " spaced "},
  };
  for (const auto& c : cases) {
    std::string out;
    appendCsvField(out, c.field);
    EXPECT_EQ(out, c.written) << c.field;
    // What is written reads back as the field.
    const std::vector<CsvRecord> back = readCsv(out + ",x\r\n");
    // The second field x matters for the empty case: a lone empty field would leave only CR LF,
    // which the reader skips as an empty line.
    ASSERT_EQ(back.size(), 1u) << c.field;
    EXPECT_EQ(back[0].fields, (Fields{std::string(c.field), "x"})) << c.field;
  }
}

TEST(Csv, RecordsKnowTheLineTheyStartOn) {
  const std::vector<CsvRecord> records = readCsv("h1,h2\r\n\"a\nb\",c\n\r\nlast,\"x\"\"y\"\r\n,\n");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[1].line, 2);
  EXPECT_EQ(records[1].fields, (Fields{"a\nb", "c"}));
  EXPECT_EQ(records[2].line, 5);  // after the quoted line end and an empty line
  EXPECT_EQ(records[2].fields, (Fields{"last", "x\"y"}));
  EXPECT_EQ(records[3].fields, (Fields{"", ""}));
  // A last record without a line end.
  EXPECT_EQ(readCsv("a,b").at(0).fields, (Fields{"a", "b"}));
}

TEST(Csv, MalformedTextNamesItsLine) {
  const struct {
    std::string_view text;
    int line;
    std::string_view what;
  } cases[] = {
      {"a\r\nb,\"open\r\nstill", 2, "a quoted field is not closed"},
      {"a\r\n\"q\"x,b\r\n", 2, "text follows a closing double quote"},
  };
  for (const auto& c : cases) {
    try {
      readCsv(c.text);
      ADD_FAILURE() << c.text;
    } catch (const CsvError& error) {
      EXPECT_EQ(error.line, c.line) << c.text;
      EXPECT_EQ(error.what, c.what) << c.text;
    }
  }
}

}  // namespace
}  // namespace talveron
