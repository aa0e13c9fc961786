/*
 * Checks that written fields read back unchanged, and runs the reader over literal texts for line
 * numbers, the field limit and errors. Most tests go through readAll, which collects records until
 * next returns false; the limit test drives its own reader to look at cut.
 */
#include "cli/csv.h"

#include <gtest/gtest.h>

#include "tests/support/bytes_input.h"

namespace talveron {
namespace {

using Fields = std::vector<std::string>;

struct Read {
  int line;
  Fields fields;
  bool operator==(const Read&) const = default;
};

std::vector<Read> readAll(const std::string& text, size_t limit = 1000) {
  testing::BytesInput input;
  const std::unique_ptr<InputFile> in = input.over(text);
  CsvReader reader(*in, limit);
  std::vector<Read> records;
  for (CsvRecord record; reader.next(record);) {
    // Only the first count strings are copied, because the reused record can still hold strings of
    // a longer one before it.
    records.push_back(
        {record.line, Fields(record.fields.begin(),
                             record.fields.begin() + static_cast<std::ptrdiff_t>(record.count))});
  }
  return records;
}

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBeAndReadBack) {
  for (const std::string_view field :
       {"plain", "", "a,b", "say \"hi\"", "two\r\nlines", " spaced ", "\"", "\r"}) {
    std::string out;
    appendCsvField(out, field);
    const bool quoted = std::string_view(field).find_first_of(",\"\r\n") != std::string_view::npos;
    EXPECT_EQ(out.starts_with('"'), quoted) << field;
    // The second field x keeps the empty field in a record; alone, it would leave an empty line,
    // which the reader skips.
    EXPECT_EQ(readAll(out + ",x\r\n"), (std::vector<Read>{{1, {std::string(field), "x"}}}))
        << field;
  }
}

TEST(Csv, RecordsKnowTheLineTheyStartOn) {
  EXPECT_EQ(readAll("h1,h2\r\n\"a\nb\",c\n\r\nlast,\"x\"\"y\"\r\n,\n"),
            (std::vector<Read>{
                {1, {"h1", "h2"}}, {2, {"a\nb", "c"}}, {5, {"last", "x\"y"}}, {6, {"", ""}}}));
  // A last record without a line end.
  EXPECT_EQ(readAll("a,b"), (std::vector<Read>{{1, {"a", "b"}}}));
}

TEST(Csv, AFieldIsKeptUpToTheLimitAndMarkedCut) {
  testing::BytesInput input;
  const std::unique_ptr<InputFile> in =
      input.over(std::string(10, 'x') + ",\"" + std::string(12, 'y') + "\",ok\n");
  // The x field takes the unquoted path and the y field the quoted one; ok shows that the excess
  // was passed over.
  CsvReader reader(*in, 8);
  CsvRecord record;
  ASSERT_TRUE(reader.next(record));
  ASSERT_EQ(record.count, 3u);
  EXPECT_EQ(record.fields[0], std::string(8, 'x'));
  EXPECT_EQ(record.fields[1], std::string(8, 'y'));
  EXPECT_EQ(record.fields[2], "ok");
  EXPECT_EQ(record.cut, (std::vector<char>{1, 1, 0}));
}

TEST(Csv, MalformedTextNamesItsLine) {
  const struct {
    std::string_view text;
    int line;
    std::string_view what;
  } cases[] = {
      {"a\r\nb,\"open\r\nstill", 2, "a quoted field is not closed"},
      {"a\r\n\"q\"x,b\r\n", 2, "text follows a closing double quote"},
      {"a\r\nb\rc\r\n", 2,
       "the lines end in a carriage return alone (CR), as old Mac programs wrote them; save the "
       "file with CR LF or LF line ends"},
  };
  for (const auto& c : cases) {
    try {
      readAll(std::string(c.text));
      ADD_FAILURE() << c.text;
    } catch (const CsvError& error) {
      EXPECT_EQ(error.line, c.line) << c.text;
      EXPECT_EQ(error.what, c.what) << c.text;
    }
  }
}

}  // namespace
}  // namespace talveron
