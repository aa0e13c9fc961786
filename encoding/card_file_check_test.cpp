/*
 * Gives the checker whole files with a known verdict, first in one feed and then one byte at a
 * time, and expects the same answer both ways. Further tests make sure that a fault is not
 * forgotten when good lines follow, and that the lines written by appendCardLine are accepted.
 */
#include "encoding/card_file_check.h"

#include <gtest/gtest.h>

#include <string>

#include "cardfile/card_line.h"

namespace talveron {
namespace {

// The good line that other cases are cut from: dropping two characters removes CR LF, dropping one
// removes only the LF.
const std::string kLine =
    "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield, ST\","
    "\"800-555-0100\",1500,20\r\n";

// The bytes often come from a C string literal, which would end at a zero byte.
struct Case {
  const char* what;
  std::string bytes;
  bool wellFormed;
};

// Uses kLine while it is being initialized, so it must stay below it in this file.
const Case kCases[] = {
    {"empty file", "", true},
    {"one card", kLine, true},
    {"two cards", kLine + kLine, true},
    {"empty texts and zeros", "\"\",\"\",\"\",\"\",\"\",\"\",0,0\r\n", true},
    {"commas and bytes above 127 inside quotes",
     "\"a,b\",\"\x80\xff\",\"\x1a\",\"\",\"\",\"\",0,0\r\n", true},
    {"number forms of the card line", "\"\",\"\",\"\",\"\",\"\",\"\",-2.5,.5\r\n", true},
    {"exponent forms", "\"\",\"\",\"\",\"\",\"\",\"\",1E+07,1.234568E-08\r\n", true},
    {"point after digits", "\"\",\"\",\"\",\"\",\"\",\"\",5.,+3\r\n", true},
    {"last line without its line end", kLine.substr(0, kLine.size() - 2), false},
    {"last line without its line feed", kLine.substr(0, kLine.size() - 1), false},
    {"lone line feed", kLine.substr(0, kLine.size() - 2) + "\n", false},
    {"empty line", kLine + "\r\n", false},
    {"five texts", "\"\",\"\",\"\",\"\",\"\",0,0\r\n", false},
    {"seven texts", "\"\",\"\",\"\",\"\",\"\",\"\",\"\",0,0\r\n", false},
    {"one number", "\"\",\"\",\"\",\"\",\"\",\"\",0\r\n", false},
    {"three numbers", "\"\",\"\",\"\",\"\",\"\",\"\",0,0,0\r\n", false},
    {"unquoted text", "\"\",a,\"\",\"\",\"\",\"\",0,0\r\n", false},
    {"quote inside a text", "\"a\"b\",\"\",\"\",\"\",\"\",\"\",0,0\r\n", false},
    {"line end inside a text", "\"a\r\n\",\"\",\"\",\"\",\"\",\"\",0,0\r\n", false},
    {"carriage return inside a text", kLine + "\"a\rb\",\"\",\"\",\"\",\"\",\"\",0,0\r\n", false},
    {"line feed inside a text", "\"\",\"\",\"\",\"\",\"\",\"a\nb\",0,0\r\n" + kLine, false},
    {"blank before a number", "\"\",\"\",\"\",\"\",\"\",\"\", 0,0\r\n", false},
    {"empty number", "\"\",\"\",\"\",\"\",\"\",\"\",,0\r\n", false},
    {"bare point", "\"\",\"\",\"\",\"\",\"\",\"\",.,0\r\n", false},
    {"letters after the digits", "\"\",\"\",\"\",\"\",\"\",\"\",12a,0\r\n", false},
    {"exponent without digits", "\"\",\"\",\"\",\"\",\"\",\"\",1E+,0\r\n", false},
    {"dollar sign", "\"\",\"\",\"\",\"\",\"\",\"\",$5,0\r\n", false},
    {"Ctrl+Z after the last line", kLine + "\x1a", false},
    {"bytes after the last line", kLine + "x", false},
    // What a password one character off makes of a card line.
    {"shifted by one",
     [] {
       // An opening quote, 34, becomes 35, so the automaton fails on the very first byte.
       std::string shifted = kLine;
       for (char& c : shifted) c = static_cast<char>(c + 1);
       return shifted;
     }(),
     false},
};

TEST(CardFileCheck, WholeFiles) {
  for (const Case& c : kCases) {
    CardFileCheck check;
    check.feed(c.bytes);
    EXPECT_EQ(check.wellFormed(), c.wellFormed) << c.what;
  }
}

// Blocks may split a line anywhere: feeding byte by byte must give the same verdict.
TEST(CardFileCheck, ByteByByte) {
  // Here the splits fall inside texts, inside numbers and between CR and LF, so the state and the
  // three counts must carry over from one feed to the next.
  for (const Case& c : kCases) {
    CardFileCheck check;
    for (const char byte : c.bytes) check.feed(std::string_view(&byte, 1));
    EXPECT_EQ(check.wellFormed(), c.wellFormed) << c.what;
  }
}

// An x cannot start a line, so the state becomes kFailed; the later feed returns at once and
// cannot bring it back to the line start.
TEST(CardFileCheck, AFaultStaysAFault) {
  CardFileCheck check;
  check.feed("x");
  check.feed(kLine);
  EXPECT_FALSE(check.wellFormed());
}

TEST(CardFileCheck, EveryLineTheCardFileWrites) {
  std::string file;
  // Very small and very large amounts, each negated in the second number, so both number fields
  // meet both signs.
  for (const float amount : {0.0f, 1500.0f, -25.5f, 0.05f, 1e7f, 12345678.0f, 1e-8f, 123456.0f}) {
    appendCardLine(file, CardRecord{"Name", "", "1/99", "Box, 1", "", "555", amount, -amount});
  }
  CardFileCheck check;
  check.feed(file);
  EXPECT_TRUE(check.wellFormed()) << file;
}

}  // namespace
}  // namespace talveron
