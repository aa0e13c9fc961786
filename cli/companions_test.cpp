// The companion commands run as the program runs them, on a data file in a scratch directory,
// with the date given.
#include "cli/companions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_prompt.h"

namespace talveron {
namespace {

using testing::Harness;

// Every run gets this date, so the day counts expected below stay the same whenever the tests run.
constexpr CalendarDate kToday{2024, 3, 15};

// The 13-digit account is there for masking: 13 - 4 = 9 characters become "*" and "0123" stays.
const CardRecord kFirstBank{"First Bank",           "1234567890123", "11/91", "P.O. Box 15",
                            "Springfield ST 00000", "800-555-0100",  1500,    20};
// The byte 0x82 is "é" in code page 437, the encoding of the card file, while the commands take
// and print UTF-8. The commas in the name and address would split the fields of a CSV export if it
// did not quote them, and the account is too short to be masked.
const CardRecord kCafe{"Caf\x82, Inc.", "55", "12/2099", "Box 1, Suite 2", "Town", "", 0.5f, 0};

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// Each test gets its own fixture object, so the data file, the faults set on `h.os` and its call
// counts start afresh. The tests write their files through `h`, call run(), then compare the
// status, both streams and often the bytes of MDX.DAT.
class Companions : public ::testing::Test {
 protected:
  // Runs the command with --data naming the scratch directory.
  Outcome run(std::vector<std::string_view> arguments, const std::string& dataPath = "") {
    // The argument list holds views only, so this string has to live until runCompanion returns.
    const std::string data = dataPath.empty() ? h.dir() : dataPath;
    // The option goes right after the command name, not at the end: behind a "--" it would be read
    // as an operand. So {"find", "--", "--odd"} becomes find --data DIR -- --odd. The list must
    // hold at least the command name.
    arguments.insert(arguments.begin() + 1, {"--data", data});
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCompanion(arguments, h.os, noTerminal, kToday, out, err);
    return {status, out.str(), err.str()};
  }
  // Replaces whatever MDX.DAT held, so a test can call it again to start over with other cards.
  void writeCards(const std::vector<CardRecord>& cards) {
    std::string file;
    for (const CardRecord& card : cards) file += cardLine(card);
    h.writeFile("MDX.DAT", file);
  }
  Harness h;
  testing::ScriptedPrompt noTerminal;
};

// Sixty cards: every tenth a bank, the last ones past the 50 the screens read.
std::vector<CardRecord> sixtyCards() {
  std::vector<CardRecord> cards;
  for (int i = 1; i <= 60; ++i) {
    const std::string number = std::to_string(i);
    // For i = 7 this gives "Store 7" with account "4000-0000-7"; for i = 10, "Bank No 10" with
    // "4000-0000-10" and phone "555-10".
    cards.push_back({(i % 10 == 0 ? "Bank No " : "Store ") + number, "4000-0000-" + number, "1/30",
                     "", "", "555-" + number, 0, 0});
  }
  return cards;
}

// Both the text and the names are folded before they are compared, so "bANK" finds "Bank". The
// match on card 60 shows that the search goes on past the screens' 50 cards.
TEST_F(Companions, FindReadsTheWholeFileIgnoringCaseInColumns) {
  writeCards(sixtyCards());
  Outcome found = run({"find", "bANK"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(found.out,
            "Bank No 10  4000-0000-10  1/30  555-10\n"
            "Bank No 20  4000-0000-20  1/30  555-20\n"
            "Bank No 30  4000-0000-30  1/30  555-30\n"
            "Bank No 40  4000-0000-40  1/30  555-40\n"
            "Bank No 50  4000-0000-50  1/30  555-50\n"
            "Bank No 60  4000-0000-60  1/30  555-60\n");

  writeCards({kFirstBank, kCafe, {"caf\x82", "1", "", "", "", "", 0, 0}});
  // The UTF-8 "É" is turned into its code page 437 byte and then folded, and has to meet the
  // folded 0x82 of both names. Masking changes neither account, as "55" and "1" have no more than
  // four characters. Neither card has a phone, and the rows end without trailing blanks.
  found = run({"find", "CAF\u00c9", "--mask"});
  EXPECT_EQ(found.out,
            "Caf\u00e9, Inc.  55  12/2099\n"
            "caf\u00e9        1\n");
  found = run({"find", "--mask", "bank"});
  EXPECT_EQ(found.out, "First Bank  *********0123  11/91  800-555-0100\n");
  // Code page 437 has no euro sign, so find gives its answer before it reads any card.
  EXPECT_EQ(run({"find", "\u20ac"}).out, "");
  // Finding nothing is no failure: the status is 0 with or without a match.
  EXPECT_EQ(run({"find", "nothing"}).status, 0);
}

// A card counts as good through the last day of its month. From 15 March, "03/2024" has 31 - 15 =
// 16 days left and "5/24" has 16 + 30 + 31 = 77, while "2/24" ended in February.
TEST_F(Companions, ExpiringListsPassedNearAndUnreadableExpiries) {
  writeCards({
      {"Passed", "1", "2/24", "", "", "", 0, 0},
      {"This month", "2", "03/2024", "", "", "", 0, 0},
      {"Within", "3", "5/24", "", "", "", 0, 0},  // 77 days: within 90, not 60
      {"Later", "4", "12/2024", "", "", "", 0, 0},
      {"Unreadable", "5", "soon", "", "", "", 0, 0},
      {"Old", "6", "11/91", "", "", "", 0, 0},
  });
  // Without --within, the default window leaves out the card with 77 days. The rows keep the order
  // of the file and are not sorted by expiry.
  Outcome listed = run({"expiring"});
  EXPECT_EQ(listed.status, kCardsListed);
  EXPECT_EQ(listed.out,
            "Passed      1  2/24     expired\n"
            "This month  2  03/2024  expires in 16 days\n"
            "Unreadable  5  soon     unknown expiry\n"
            "Old         6  11/91    expired\n");
  // The wider window takes in the 77 days but not "12/2024", which is 291 days away. This also
  // covers the form of the option with "=".
  listed = run({"expiring", "--within=90"});
  EXPECT_NE(listed.out.find("Within      3  5/24     expires in 77 days\n"), std::string::npos);
  EXPECT_EQ(listed.out.find("Later"), std::string::npos);

  writeCards({{"Later", "4", "12/2024", "", "", "", 0, 0}});
  // The only card lies outside the window, so no row is listed and the status is 0 instead of
  // kCardsListed; a script can tell the two apart without reading the output.
  listed = run({"expiring"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "");
}

// An expiry that is not plainly a month and a year must be listed as unknown, not guessed at or
// dropped: a letter O in place of a zero, a second slash, a negative year, a month too large for
// an int. "Good" is readable and years away, so it is missing from the list.
TEST_F(Companions, ExpiringReadsOnlyDigitsAndMasks) {
  writeCards({
      {"Letter O", "4000123412341234", "12/2O29", "", "", "", 0, 0},
      {"Two slashes", "4000123412345678", "1/1/27", "", "", "", 0, 0},
      {"No year", "55", "12/-1", "", "", "", 0, 0},
      {"Huge", "4000123412349999", "99999999999/25", "", "", "", 0, 0},
      {"Good", "4000123412340000", "12/2029", "", "", "", 0, 0},
  });
  const Outcome listed = run({"expiring", "--mask"});
  // Rows with an unknown expiry count as listed cards too, so they alone are enough for this
  // status.
  EXPECT_EQ(listed.status, kCardsListed);
  EXPECT_EQ(listed.out,
            "Letter O     ************1234  12/2O29         unknown expiry\n"
            "Two slashes  ************5678  1/1/27          unknown expiry\n"
            "No year      55                12/-1           unknown expiry\n"
            "Huge         ************9999  99999999999/25  unknown expiry\n");
}

// Whatever a card file can hold has to survive each format and come back as the same bytes, or
// moving cards between programs would change them.
TEST_F(Companions, ExportThenImportGivesTheSameFile) {
  std::vector<CardRecord> cards = sixtyCards();
  cards.push_back(kFirstBank);
  cards.push_back(kCafe);
  // The hard cases in one card: control bytes, which XML 1.0 cannot hold as they are, a byte above
  // 0x7F, empty fields, and amounts whose text must read back to the same float.
  cards.push_back({"\x01\x1b[2J glyphs \xe4", "", "", "", "", "", 1e7f, 99999.99f});
  writeCards(cards);
  const std::string original = h.readFile("MDX.DAT");
  for (const std::string_view format : {"csv", "bitwarden-json", "keepass-xml"}) {
    const Outcome exported = run({"export", "--format", format});
    // The import below reads this output, so going on after a failed export would only report the
    // same failure again.
    ASSERT_EQ(exported.status, 0) << exported.err;
    // A new directory for each format: the import starts without a data file, so what it writes
    // can be compared with the whole original.
    Harness empty;
    empty.writeFile("cards", exported.out);
    std::ostringstream out;
    std::ostringstream err;
    const std::string source = empty.path("cards");
    const std::string data = empty.dir();
    // Called directly, because run() would use the directory of `h`. The list outlives this
    // statement, so the path and the directory are kept in named strings above and not passed as
    // temporaries.
    const std::vector<std::string_view> import = {"import", "--format", format,
                                                  source,   "--data",   data};
    EXPECT_EQ(runCompanion(import, empty.os, noTerminal, kToday, out, err), 0) << err.str();
    // 60 + 3 cards. The summary ends there, so nothing was left out and no name was counted as
    // already held.
    EXPECT_EQ(out.str(), "63 cards added\n") << format;
    EXPECT_EQ(empty.readFile("MDX.DAT"), original) << format;
  }
}

// The names are gathered from the data file before any card of the source is read. Both "First
// Bank" cards therefore count as already there and "New" does not; all three are added all the
// same, since a shared name does not stop a card.
TEST_F(Companions, ImportAddsToTheFileAndCountsNamesItHad) {
  writeCards({kFirstBank});
  h.writeFile("in.csv",
              "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\n"
              "First Bank,9,1/30,,,,0,0\nNew,8,1/30,,,,0,0\nFirst Bank,7,1/30,,,,0,0\n");
  const Outcome imported = run({"import", "--format", "csv", h.path("in.csv")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "3 cards added, 2 of them under names the file already had\n");
  // The old line keeps its bytes and the new ones follow in source order. Their text fields are
  // quoted and they end in CR LF, though the lines of the source end in LF alone.
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kFirstBank) +
                                       "\"First Bank\",\"9\",\"1/30\",\"\",\"\",\"\",0,0\r\n"
                                       "\"New\",\"8\",\"1/30\",\"\",\"\",\"\",0,0\r\n"
                                       "\"First Bank\",\"7\",\"1/30\",\"\",\"\",\"\",0,0\r\n");
}

// The login is skipped as an item, while the security code and the brand are dropped from a card
// that is itself imported. With a count of 1, each part of the summary uses the singular.
TEST_F(Companions, TheSummarySaysWhatWasLeftOut) {
  h.writeFile("in.json",
              R"({"items": [{"type": 1, "name": "a login"},
                            {"type": 3, "name": "A", "card": {"code": "123", "brand": "Visa"}}]})");
  Outcome imported = run({"import", "--format", "bitwarden-json", h.path("in.json")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "1 card added; left out: 1 security code (never stored), 1 brand, 1 item that is not "
            "a card\n");
  // There was no data file, so the import created it. Fields the item lacks become empty text or
  // 0, and neither "123" nor "Visa" appears anywhere.
  EXPECT_EQ(h.readFile("MDX.DAT"), "\"A\",\"\",\"\",\"\",\"\",\"\",0,0\r\n");
}

// "Good" passes its check and its line is handed to the append before "Bad" is read, so this shows
// that such lines are only held back until the source has ended. The refusal leaves importCards
// before the append is closed.
TEST_F(Companions, ARefusedImportWritesNothing) {
  h.writeFile("in.csv",
              "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n"
              "Good,1,2,3,4,5,6,7\r\nBad,1,2,3,4,5,six,7\r\n");
  Outcome refused = run({"import", "--format", "csv", h.path("in.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "talveron: " + h.path("in.csv") +
                             " line 3: the credit_line is not a number; nothing imported\n");
  EXPECT_FALSE(h.exists("MDX.DAT")) << "no file is created";

  // The same refusal again, now with a data file that has something to lose.
  writeCards({kFirstBank});
  refused = run({"import", "--format", "csv", h.path("in.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kFirstBank));
}

TEST_F(Companions, AFailedWriteLeavesTheFileAsItWas) {
  writeCards({kFirstBank});
  h.writeFile("in.csv",
              "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n"
              "Good,1,2,3,4,5,6,7\r\n");
  // The fault hits the first pwrite of the import, which is where the held lines go to the card
  // file.
  h.os.failNext("pwrite", ENOSPC);
  const Outcome failed = run({"import", "--format", "csv", h.path("in.csv")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "talveron: cannot write " + h.path("MDX.DAT") + ": No space left on device\n");
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kFirstBank));
}

TEST_F(Companions, ALockedDataFileIsInUse) {
  writeCards({kFirstBank});
  h.writeFile("in.csv",
              "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n"
              "Good,1,2,3,4,5,6,7\r\n");
  // Another program in the middle of its own append holds the file.
  Harness other;
  // A second app works on the same data file, and so plays the other program.
  other.app.dataPath = h.dir();
  Outcome locked;
  // The callback runs while this append still holds the file, so the import inside it meets the
  // lock. If the callback never ran, `locked` would keep its status of 0 and the check below would
  // fail.
  appendCards(other.app.choice(), h.path("MDX.DAT"), {}, [&](const std::string&) {
    locked = run({"import", "--format", "csv", h.path("in.csv")});
  });
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "talveron: " + h.path("MDX.DAT") +
                            " is in use by another program; try again when it is done\n");
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kFirstBank));
}

TEST_F(Companions, FailuresAreOneLineAndStatusOne) {
  // A missing data file is an error for find, whereas import may create one.
  EXPECT_EQ(run({"find", "x"}).err,
            "talveron: cannot open " + h.path("MDX.DAT") + ": No such file or directory\n");
  // Neither file exists here. The source is opened first, so the error names it, and the import
  // ends before it gets to the data file.
  EXPECT_EQ(run({"import", "--format", "csv", h.path("none.csv")}).err,
            "talveron: cannot open " + h.path("none.csv") + ": No such file or directory\n");
  EXPECT_EQ(run({"import", "--format", "csv", h.dir()}).err,
            "talveron: cannot open " + h.dir() + ": Is a directory\n");
  EXPECT_FALSE(h.exists("MDX.DAT"));
  // A sealed file that is cut short is refused before its passphrase is asked.
  h.writeFile("MDX.AGE", "age-encryption.org/v1\n");
  // The sealed file holds its first line and nothing more.
  const Outcome sealed = run({"export", "--format", "csv"});
  EXPECT_EQ(sealed.status, 1);
  EXPECT_EQ(sealed.out, "");
  EXPECT_EQ(sealed.err,
            "talveron: " + h.path("MDX.AGE") + ": not a sealed card file: it is cut short\n");
  EXPECT_EQ(noTerminal.asked(), 0);
  // With MDX.DAT beside it, MDX.DAT is the card file, and standard error says so.
  writeCards({kFirstBank});
  const Outcome both = run({"find", "first"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, "First Bank  1234567890123  11/91  800-555-0100\n");
  // The notice about the two files is written before the command runs and does not change its
  // status, so text on standard error alone does not mean failure.
  EXPECT_EQ(both.err, "talveron: " + h.path("MDX.DAT") + " is used; " + h.path("MDX.AGE") +
                          " is left alone\n");
}

TEST_F(Companions, UsageErrorsAreStatusTwo) {
  // An empty `error` means that the message is not compared, only the status and the empty
  // standard output.
  const struct {
    std::vector<std::string_view> arguments;
    std::string_view error;
  } cases[] = {
      {{"find"},
       "find needs the TEXT to look for; usage: talveron find TEXT [--mask] [--data PATH]"},
      {{"find", "a", "b"},
       "unexpected argument 'b'; usage: talveron find TEXT [--mask] [--data PATH]"},
      {{"find", "a", "--within", "3"},
       "unknown option '--within'; usage: talveron find TEXT [--mask] [--data PATH]"},
      {{"expiring", "--within", "-1"},
       "--within needs a number of days, not '-1'; usage: talveron expiring [--within DAYS] "
       "[--mask] [--data PATH]"},
      {{"expiring", "--within", "99999999999"},
       "--within needs a number of days, not '99999999999'; usage: talveron expiring [--within "
       "DAYS] [--mask] [--data PATH]"},
      // An option given twice is a mistake, whatever the values.
      {{"expiring", "--within", "3", "--within=3"},
       "--within is given twice; usage: talveron expiring [--within DAYS] [--mask] [--data PATH]"},
      {{"find", "a", "--mask", "--mask"},
       "--mask is given twice; usage: talveron find TEXT [--mask] [--data PATH]"},
      {{"find", "a", "--data", "x", "--data=y"},
       "--data is given twice; usage: talveron find TEXT [--mask] [--data PATH]"},
      {{"export", "--format", "csv", "--format", "csv"},
       "--format is given twice; usage: talveron export --format csv|keepass-xml|bitwarden-json "
       "[--data PATH]"},
      // Anything that starts with "-" is an option, "-" alone aside (standard input).
      {{"find", "-x"}, "unknown option '-x'; usage: talveron find TEXT [--mask] [--data PATH]"},
      {{"find", "-mask", "a"},
       "unknown option '-mask'; usage: talveron find TEXT [--mask] [--data PATH]"},
      {{"expiring", "--within"}, ""},
      {{"export"},
       "export needs --format; usage: talveron export --format "
       "csv|keepass-xml|bitwarden-json [--data PATH]"},
      {{"export", "--format", "xml"},
       "unknown format 'xml'; usage: talveron export --format "
       "csv|keepass-xml|bitwarden-json [--data PATH]"},
      {{"import", "--format", "xml", "f"},
       "unknown format 'xml'; usage: talveron import --format csv|bitwarden-json|keepass-xml "
       "FILE [--data PATH]"},
      {{"import", "--format", "csv"},
       "import needs the FILE to import; usage: talveron import --format "
       "csv|bitwarden-json|keepass-xml FILE [--data PATH]"},
      {{"find", "--mask=yes", "a"},
       "--mask takes no value; usage: talveron find TEXT [--mask] "
       "[--data PATH]"},
      {{"find", "\x1b[2J", "b"},
       "unexpected argument 'b'; usage: talveron find TEXT [--mask] "
       "[--data PATH]"},
      {{"find", "a", "\x1b"},
       "unexpected argument '\\e'; usage: talveron find TEXT [--mask] "
       "[--data PATH]"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    // The arguments go in as they stand, without the --data that run() adds. None is needed, since
    // a usage error returns before the data path is looked at.
    EXPECT_EQ(runCompanion(c.arguments, h.os, noTerminal, kToday, out, err), 2) << c.arguments[0];
    if (!c.error.empty()) {
      EXPECT_EQ(err.str(), "talveron: " + std::string(c.error) + "\n");
    }
    // Usage errors go to standard error alone, so a script that reads the output of a command
    // never takes one for a card.
    EXPECT_EQ(out.str(), "");
  }
  // "--" ends the options, so a name may start with "-", even one that reads as an option.
  writeCards({{"--odd", "1", "", "", "", "", 0, 0}, {"a -h b", "2", "", "", "", "", 0, 0}});
  // The "--data" that run() inserts comes before the "--" and still works as an option.
  EXPECT_EQ(run({"find", "--", "--odd"}).out, "--odd  1\n");
  // Before the "--" this would print the help; after it, "-h" is text to look for, and only "a -h
  // b" holds it.
  EXPECT_EQ(run({"find", "--", "-h"}).out, "a -h b  2\n");
  // A lone "-" is an ordinary search text here, found in both names.
  EXPECT_EQ(run({"find", "--mask", "--", "-"}).out, "--odd   1\na -h b  2\n");
}

// Help is checked before usage errors, so it is given with status 0 even where the operands are
// missing or too many.
TEST_F(Companions, EveryCommandHasItsHelp) {
  const struct {
    std::vector<std::string_view> arguments;
    std::string_view usage;
  } cases[] = {
      {{"find", "--help"}, "Usage: talveron find TEXT [--mask] [--data PATH]\n"},
      {{"find", "-h"}, "Usage: talveron find TEXT [--mask] [--data PATH]\n"},
      // Help is asked for whatever else the line lacks or holds.
      {{"find", "a", "b", "-h"}, "Usage: talveron find TEXT [--mask] [--data PATH]\n"},
      {{"expiring", "--within", "9", "--help"},
       "Usage: talveron expiring [--within DAYS] [--mask] [--data PATH]\n"},
      {{"export", "-h"},
       "Usage: talveron export --format csv|keepass-xml|bitwarden-json [--data PATH]\n"},
      {{"import", "--help"},
       "Usage: talveron import --format csv|bitwarden-json|keepass-xml FILE [--data PATH]\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    // No data file is looked at: the data path does not exist.
    EXPECT_EQ(runCompanion(c.arguments, h.os, noTerminal, kToday, out, err), 0) << c.usage;
    // rfind from position 0 can match only at the very start, so this checks that the help begins
    // with the usage line, whatever follows it.
    EXPECT_EQ(out.str().rfind(c.usage, 0), 0u) << out.str();
    EXPECT_NE(out.str().find("  -h, --help"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  --data PATH"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");
  }
  // The count covers all the cases above: help returns before a card store is set up, so it works
  // without any card file.
  EXPECT_EQ(h.os.calls("open"), 0);
}

}  // namespace
}  // namespace talveron
