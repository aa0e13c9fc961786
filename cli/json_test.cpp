/*
 * Checks readJson on a document that mixes nesting, escapes and line ends, then on broken texts
 * with their line and message. The last test sends a string through appendJsonString and back
 * through readJson.
 */
#include "cli/json.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

TEST(Json, ReadsValuesWithTheirLines) {
  const JsonValue document = readJson(
      "{\n  \"items\": [\n    {\"n\": 3, \"t\": true},\n    null\n  ],\n"
      "  \"s\": \"caf\\u00e9 \\\"q\\\" \\ud83d\\ude00 \\n/\\/\"\n}");
  ASSERT_EQ(document.kind, JsonValue::Kind::kObject);
  const JsonValue* items = document.member("items");
  ASSERT_NE(items, nullptr);
  // The size is asserted first because both items are read by index below.
  ASSERT_EQ(items->items.size(), 2u);
  EXPECT_EQ(items->line, 2);
  EXPECT_EQ(items->items[0].line, 3);
  EXPECT_EQ(items->items[0].member("n")->text, "3");
  EXPECT_TRUE(items->items[0].member("t")->boolean);
  EXPECT_TRUE(items->items[1].isNull());
  EXPECT_EQ(items->items[1].line, 4);
  EXPECT_EQ(document.member("s")->text, "café \"q\" \U0001F600 \n//");
  EXPECT_EQ(document.member("missing"), nullptr);
}

TEST(Json, BrokenTextNamesItsLine) {
  // A hundred brackets pass the depth limit before the text runs out, so the error is about
  // nesting and not about a value expected.
  const std::string deep(100, '[');
  const struct {
    std::string_view text;
    int line;
    std::string_view what;
  } cases[] = {
      {"{\"a\": 1,\n\"b\" 2}", 2, "':' expected"},
      {"[1,\n2", 2, "']' expected"},
      {"\"open", 1, "a string is not closed"},
      {"\"a\tb\"", 1, "a string holds a control character"},
      {"\"\\x\"", 1, "unknown escape \\x"},
      {"\"\\ud800\"", 1, "a \\u escape pairs a surrogate wrongly"},
      {"{} x", 1, "text after the end of the JSON value"},
      {"", 1, "a value expected"},
      {deep, 1, "nested too deeply"},
  };
  for (const auto& c : cases) {
    try {
      readJson(c.text);
      ADD_FAILURE() << c.text;
    } catch (const JsonError& error) {
      EXPECT_EQ(error.line, c.line) << c.text;
      EXPECT_EQ(error.what, c.what) << c.text;
    }
  }
}

TEST(Json, StringsAreEscapedToReadBack) {
  std::string out;
  // The control byte is written as an escape while the UTF-8 letter passes through unchanged;
  // reading must restore both.
  appendJsonString(out, "a\"b\\c\x01 é");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\u0001 é\"");
  EXPECT_EQ(readJson(out).text, "a\"b\\c\x01 é");
}

}  // namespace
}  // namespace talveron
