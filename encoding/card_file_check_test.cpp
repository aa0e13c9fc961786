/*
 * Runs CardFileCheck over a table of small files, each with the verdict expected for it, and over
 * lines produced by appendCardLine. The same table serves two tests: one feeds each file whole,
 * the other feeds it split in many ways, so a new case is covered for both. Each file needs a
 * fresh CardFileCheck, because state and counts carry over from one feed to the next and nothing
 * resets them.
 */
#include "encoding/card_file_check.h"

#include <gtest/gtest.h>

#include <string>

#include "cardfile/card_line.h"

namespace talveron {
namespace {

// Must stay defined above the table, which builds several of its entries from it while the
// program's globals are initialised in order.
const std::string kLine =
    "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield, ST\","
    "\"800-555-0100\",1500,20\r\n";

struct Case {
  const char* what;
  std::string bytes;
  bool wellFormed;
};

// Faults outside the texts stop the automaton, while a CR or LF inside a text shows only in the
// counts: one line with a line end in its first text has 12 quotes but 2 CRs, and 2 * 12 is not
// 12.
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
    {"sign without digits at the line end", "\"\",\"\",\"\",\"\",\"\",\"\",0,-\r\n", false},
    {"digits after the line end's CR", "\"\",\"\",\"\",\"\",\"\",\"\",0,0\r5\n", false},
    {"dollar sign", "\"\",\"\",\"\",\"\",\"\",\"\",$5,0\r\n", false},
    {"Ctrl+Z after the last line", kLine + "\x1a", false},
    {"bytes after the last line", kLine + "x", false},
    // What a password one character off makes of a card line.
    {"shifted by one",
     [] {
       // Each quote (34) becomes '#' (35), so the very first byte already fails.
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

// Blocks may split a line anywhere, also inside the runs the check takes whole (a comma and a
// quote, digits, the line end): feeding the file in pieces of any size, or cut in two at any
// place, must give the same verdict.
TEST(CardFileCheck, InPieces) {
  for (const Case& c : kCases) {
    const std::string_view bytes = c.bytes;
    // In pieces of one byte the two-byte shortcuts can never apply, so the table alone must reach
    // the verdict.
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
      CardFileCheck check;
      for (size_t at = 0; at < bytes.size(); at += piece) check.feed(bytes.substr(at, piece));
      EXPECT_EQ(check.wellFormed(), c.wellFormed) << c.what << " in pieces of " << piece;
    }
    // Both ends are included, so an empty block is also fed before and after the whole file.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      CardFileCheck check;
      check.feed(bytes.substr(0, cut));
      check.feed(bytes.substr(cut));
      EXPECT_EQ(check.wellFormed(), c.wellFormed) << c.what << " cut at " << cut;
    }
  }
}

// The line fed second is well-formed by itself; only the failed state kept from the first block
// makes the verdict false.
TEST(CardFileCheck, AFaultStaysAFault) {
  CardFileCheck check;
  check.feed("x");
  check.feed(kLine);
  EXPECT_FALSE(check.wellFormed());
}

TEST(CardFileCheck, EveryLineTheCardFileWrites) {
  std::string file;
  // Each amount is written with both signs, and all the lines go into one file, so a single
  // malformed number fails the test.
  for (const float amount : {0.0f, 1500.0f, -25.5f, 0.05f, 1e7f, 12345678.0f, 1e-8f, 123456.0f}) {
    appendCardLine(file, CardRecord{"Name", "", "1/99", "Box, 1", "", "555", amount, -amount});
  }
  CardFileCheck check;
  check.feed(file);
  EXPECT_TRUE(check.wellFormed()) << file;
}

}  // namespace
}  // namespace talveron
