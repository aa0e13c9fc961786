/*
 * Drives the encode/decode menu and both directions with keys typed ahead, then checks the screen,
 * the beeps and the files. A run takes its keys in a fixed order: the password and its return, a
 * return for the disk prompt, then one key for each question. When the keys run out, the run stops
 * where it is waiting and that screen can be compared; run gives true only if the procedure
 * returned. Expected files are built from the scalar byte functions, not from the block mapper
 * that the procedure uses.
 */
#include "encoding/encode_decode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "cardfile/card_line.h"
#include "encoding/byte_map.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::matchesScreen;
using testing::textAt;

// Starts in the colours the main menu leaves, as choice 7 does.
struct Harness : testing::Harness {
  Harness() { kit.setColors(kYellow, kBlack, kBlack); }
};

// Each card carries its number in two texts, so the lines differ and a lost, repeated or swapped
// line shows in a comparison.
std::string cards(int count) {
  std::string file;
  for (int i = 1; i <= count; ++i) {
    appendCardLine(file,
                   CardRecord{"Card " + std::to_string(i), "4000-" + std::to_string(i), "11/91",
                              "P.O. Box 15", "Springfield, ST 00000", "800-555-0100", 1500, 20});
  }
  return file;
}

// The expected files, byte by byte from E and D.
std::string mapped(const std::string& bytes, uint8_t (*function)(uint8_t, uint8_t), uint8_t p) {
  std::string out = bytes;
  for (char& c : out) c = static_cast<char>(function(static_cast<uint8_t>(c), p));
  return out;
}

// The shift is passed as the typed character itself. The cast makes '\xe9' 233 even where char is
// signed.
std::string encoded(const std::string& bytes, char p) {
  return mapped(bytes, encodeByte, static_cast<uint8_t>(p));
}
std::string decoded(const std::string& bytes, char p) {
  return mapped(bytes, decodeByte, static_cast<uint8_t>(p));
}

// Every byte from 0 to `last`, Ctrl+Z and line ends among them.
std::string allBytes(int last) {
  // Appended one by one because a C string would stop at byte 0. Up to 254 these are the bytes
  // encoding accepts; 255 adds the one it refuses.
  std::string bytes;
  for (int c = 0; c <= last; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// The names in the data directory, to see that nothing was left behind.
std::set<std::string> filesIn(const Harness& h) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(h.dir())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// ---- The menu ---------------------------------------------------------------------------------

TEST(EncodeOrDecode, MenuWithTheRedBorder) {
  // With no keys typed the run stops at the selection prompt, with the fresh menu on the screen.
  Harness h;
  h.run(encodeOrDecode);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-menu"));
}

TEST(EncodeOrDecode, NumberOutsideOneToThreeBeepsAndRedraws) {
  Harness h;
  // Compared with the same picture as the fresh menu, so nothing of the refused entry may remain.
  h.terminal.type("4\r");
  h.run(encodeOrDecode);
  EXPECT_EQ(h.terminal.beeps(), 1);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-menu"));
}

// The range is checked before rounding: 0.99 and 3.01 beep although they would round to 1 and 3,
// while 2.51 is in range and rounds to 3, which returns.
TEST(EncodeOrDecode, ChoicesRoundHalvesToEven) {
  enum Outcome { kEncodes, kDecodes, kReturns, kBeeps };
  const struct {
    const char* typed;
    Outcome outcome;
  } cases[] = {
      {"1", kEncodes},    {"1.4", kEncodes}, {"1.5", kDecodes}, {"2", kDecodes},  {"2.5", kDecodes},
      {"2.51", kReturns}, {"3", kReturns},   {" 3 ", kReturns}, {"0.99", kBeeps}, {"3.01", kBeeps},
      {"3.5", kBeeps},    {"4", kBeeps},     {"-2", kBeeps},    {"", kBeeps},
  };
  const std::string plain = cards(1);
  const std::string other = cards(2);
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", plain);
    // The data file holds one card and the encoded file two, so the file that changes tells which
    // direction ran.
    h.writeFile("MDX.ENC", encoded(other, 'k'));
    // The choice, the password, the disk prompt, keep the source; then back to the main menu.
    h.terminal.type(std::string(c.typed) + "\rk\r\rn3\r");
    const bool returned = h.run(encodeOrDecode);
    switch (c.outcome) {
      case kEncodes:
        EXPECT_TRUE(returned) << c.typed;
        EXPECT_EQ(h.readFile("MDX.ENC"), encoded(plain, 'k')) << c.typed;
        EXPECT_EQ(h.readFile("MDX.DAT"), plain) << c.typed;
        break;
      case kDecodes:
        EXPECT_TRUE(returned) << c.typed;
        EXPECT_EQ(h.readFile("MDX.DAT"), other) << c.typed;
        break;
      // The first entry ends the run, so the rest of the script stays unread and both files keep
      // their bytes.
      case kReturns:
        EXPECT_TRUE(returned) << c.typed;
        EXPECT_EQ(h.terminal.beeps(), 0) << c.typed;
        EXPECT_EQ(h.readFile("MDX.DAT"), plain) << c.typed;
        EXPECT_EQ(h.readFile("MDX.ENC"), encoded(other, 'k')) << c.typed;
        break;
      case kBeeps:
        // The rest of the script is read as further menu entries, none of which runs anything.
        EXPECT_GE(h.terminal.beeps(), 1) << c.typed;
        EXPECT_EQ(h.readFile("MDX.DAT"), plain) << c.typed;
        EXPECT_EQ(h.readFile("MDX.ENC"), encoded(other, 'k')) << c.typed;
        break;
    }
  }
}

// readNumber repeats its own question without returning to the menu loop. The beep belongs to the
// loop's range check, so none is heard, and the menu is not redrawn over the message.
TEST(EncodeOrDecode, TextThatIsNoNumberIsAskedAgainBelow) {
  Harness h;
  h.terminal.type("one\r");
  h.run(encodeOrDecode);
  EXPECT_EQ(h.terminal.beeps(), 0);
  EXPECT_EQ(textAt(h.screen(), 21, 1, 15), "Redo from start");
  EXPECT_EQ(textAt(h.screen(), 22, 1, 16), "Enter selection:");
}

// The menu must look as it did the first time, so no colour or text of the finished run may show
// through.
TEST(EncodeOrDecode, ComesBackToItsMenuAfterEachRun) {
  Harness h;
  h.writeFile("MDX.DAT", cards(1));
  h.terminal.type("1\rk\r\rn");
  h.run(encodeOrDecode);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-menu"));
}

// ---- The password -----------------------------------------------------------------------------

TEST(EncodeDataFile, PasswordIsEchoedAsAsterisks) {
  // The entry is not ended with a return, so the run stops in the middle of it with the asterisks
  // still on the screen.
  Harness h;
  h.terminal.type("se\"cret");
  h.run(encodeDataFile);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-password"));
}

TEST(DecodeDataFile, PasswordIsEchoedAsAsterisksToo) {
  Harness h;
  // Blank, letter, quote and comma are four characters, so four asterisks must appear.
  h.terminal.type(" a\",");
  h.run(decodeDataFile);
  EXPECT_EQ(textAt(h.screen(), 12, 7, 21), "Enter password: **** ");
}

// For encoding, blanks alone and an empty pair of quotes also count as empty. Decoding takes the
// whole line, so there blanks are a password, as the shift test below shows. Each refused entry
// beeps once and the screen is drawn again without asterisks.
TEST(EncodeDataFile, EmptyPasswordsBeepAndAskAgain) {
  const struct {
    void (*function)(App&);
    const char* typed;
    int beeps;
  } cases[] = {
      {encodeDataFile, "\r", 1},   {encodeDataFile, "   \r", 1}, {encodeDataFile, "\"\"\r", 1},
      {encodeDataFile, "\r\r", 2}, {decodeDataFile, "\r", 1},
  };
  for (const auto& c : cases) {
    Harness h;
    h.terminal.type(c.typed);
    h.run(c.function);
    EXPECT_EQ(h.terminal.beeps(), c.beeps) << c.typed;
    EXPECT_EQ(textAt(h.screen(), 12, 7, 20), "Enter password:     ") << c.typed;
    EXPECT_EQ(h.screen().border(), kBlack) << c.typed;
    EXPECT_EQ(textAt(h.screen(), 16, 25, 30), "                              ") << c.typed;
  }
}

// Encoding reads a text value, in which a comma is accepted only between quotes. The entry is
// asked again below the frame without going through the loop that beeps. Decoding accepts the same
// comma as an ordinary character.
TEST(EncodeDataFile, RefusedPasswordEntryIsAskedAgain) {
  Harness h;
  h.terminal.type("ab,c\r");
  h.run(encodeDataFile);
  EXPECT_EQ(textAt(h.screen(), 14, 1, 15), "Redo from start");
  EXPECT_EQ(textAt(h.screen(), 15, 1, 16), "Enter password: ");
}

// The same keys can give different shifts: a blank before k is dropped when encoding, so the shift
// is k, but kept when decoding, so the shift is the blank. Likewise a quoted k decodes with the
// quote as its shift.
TEST(EncodeDataFile, ShiftIsTheFirstCharacterAsEachDirectionReadsIt) {
  const std::string plain = cards(2);
  const struct {
    void (*function)(App&);
    const char* typed;
    char p;
  } cases[] = {
      {encodeDataFile, "kiwi", 'k'},     {encodeDataFile, " k", 'k'},
      {encodeDataFile, "\"k, j\"", 'k'}, {encodeDataFile, "\xe9t\xe9", '\xe9'},
      {encodeDataFile, "\xff", '\xff'},  {decodeDataFile, "kiwi", 'k'},
      {decodeDataFile, " k", ' '},       {decodeDataFile, "   ", ' '},
      {decodeDataFile, "\"k\"", '"'},    {decodeDataFile, ",", ','},
  };
  for (const auto& c : cases) {
    Harness h;
    const bool encoding = c.function == encodeDataFile;
    // For decoding, the source is encoded with the expected shift. Any other shift would bring up
    // the warning, which would take the final n as its answer and leave no MDX.DAT.
    h.writeFile(encoding ? "MDX.DAT" : "MDX.ENC", encoding ? plain : encoded(plain, c.p));
    h.terminal.type(std::string(c.typed) + "\r\rn");
    ASSERT_TRUE(h.run(c.function)) << c.typed;
    EXPECT_EQ(h.readFile(encoding ? "MDX.ENC" : "MDX.DAT"), encoding ? encoded(plain, c.p) : plain)
        << c.typed;
  }
}

// Q and 254 more make 255 characters; the shift must still come from the Q.
TEST(EncodeDataFile, LongestPasswordUsesItsFirstCharacter) {
  Harness h;
  const std::string plain = cards(1);
  h.writeFile("MDX.DAT", plain);
  h.terminal.type("Q" + std::string(254, 'x') + "\r\rn");
  ASSERT_TRUE(h.run(encodeDataFile));
  EXPECT_EQ(h.readFile("MDX.ENC"), encoded(plain, 'Q'));
}

// The return ends the password and no key is left for the disk prompt, so the run stops there.
TEST(EncodeDataFile, DiskPromptInGreyOnBlueBelowThePasswordFrame) {
  Harness h;
  h.terminal.type("secret\r");
  h.run(encodeDataFile);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-disk-prompt"));
}

// ---- The files --------------------------------------------------------------------------------

TEST(EncodeDataFile, RoundTripGivesTheDataFileBackByteForByte) {
  Harness h;
  // Larger than one block, so lines are split between blocks.
  const std::string plain = cards(30000);
  // With blocks of 1 << 20 bytes this makes at least three blocks, so the line check in decoding
  // has to carry over two borders.
  ASSERT_GT(plain.size(), 2u << 20);
  h.writeFile("MDX.DAT", plain);
  h.terminal.type("kiwi\r\rY");
  ASSERT_TRUE(h.run(encodeDataFile));
  EXPECT_FALSE(h.exists("MDX.DAT"));
  const std::string enc = h.readFile("MDX.ENC");
  EXPECT_EQ(enc.size(), plain.size());
  EXPECT_EQ(enc, encoded(plain, 'k'));
  // With k, 107, a CR becomes 13 + 107 = 120. Only a data byte 161 would encode to 13 (268 - 255),
  // and the cards hold none.
  EXPECT_EQ(enc.find('\r'), std::string::npos) << "no line structure is left";

  // Another password with the same first letter gives the same shift, so no warning may come and
  // the n goes to the closing question. The beeps are counted over both runs, as the harness is
  // the same.
  h.terminal.type("kangaroo\r\rn");
  ASSERT_TRUE(h.run(decodeDataFile));
  EXPECT_EQ(h.readFile("MDX.DAT"), plain);
  EXPECT_EQ(h.terminal.beeps(), 2) << "the two closing boxes, no warning";
  EXPECT_EQ((std::set<std::string>{"MDX.DAT", "MDX.ENC"}), filesIn(h));
}

TEST(EncodeDataFile, EveryByteButTwoFiftyFiveIsEncodedRaw) {
  for (const char p : {'!', 'k', '\x7f', '\xc8', '\xff'}) {
    Harness h;
    // This is no card file, but only decoding checks its result, so encoding gives no warning.
    // Zero bytes, line ends and Ctrl+Z lie in mid-file, where reading it as text could stop or
    // change it.
    const std::string plain = allBytes(254) + allBytes(254);
    h.writeFile("MDX.DAT", plain);
    h.terminal.type(std::string(1, p) + "\r\rn");
    ASSERT_TRUE(h.run(encodeDataFile)) << int(p);
    EXPECT_EQ(h.readFile("MDX.ENC"), encoded(plain, p)) << int(p);
  }
}

TEST(DecodeDataFile, EveryByteIsDecodedRawAfterTheWarning) {
  Harness h;
  // All 256 values, with the 0 that encoding never gives: under k both 0 and 255 decode to 148.
  // The result is no card file, so Y answers the warning and n the closing question.
  const std::string enc = allBytes(255) + "\x1a" + allBytes(255);
  h.writeFile("MDX.ENC", enc);
  h.terminal.type("k\r\rYn");
  ASSERT_TRUE(h.run(decodeDataFile));
  EXPECT_EQ(h.readFile("MDX.DAT"), decoded(enc, 'k'));
}

// The first read gives nothing, so the loop ends before any block is written. The checker is still
// at its start state, which counts as well-formed, so decoding gives no warning either and the old
// target is replaced by an empty file.
TEST(EncodeDataFile, EmptySourceGivesAnEmptyTarget) {
  for (void (*function)(App&) : {encodeDataFile, decodeDataFile}) {
    Harness h;
    const bool encoding = function == encodeDataFile;
    h.writeFile(encoding ? "MDX.DAT" : "MDX.ENC", "");
    h.writeFile(encoding ? "MDX.ENC" : "MDX.DAT", "old");
    h.terminal.type("k\r\r");
    h.run(function);
    EXPECT_EQ(h.readFile(encoding ? "MDX.ENC" : "MDX.DAT"), "");
    EXPECT_EQ(textAt(h.screen(), 12, 16, 22),
              encoding ? "File has been ENCODED." : "File has been DECODED.");
  }
}

TEST(EncodeDataFile, ClosingBox) {
  Harness h;
  h.writeFile("MDX.DAT", cards(1));
  h.terminal.type("k\r\r");
  h.run(encodeDataFile);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-closing"));
  EXPECT_EQ(h.terminal.beeps(), 1);
}

TEST(DecodeDataFile, ClosingMessage) {
  Harness h;
  h.writeFile("MDX.ENC", encoded(cards(1), 'k'));
  h.terminal.type("k\r\r");
  h.run(decodeDataFile);
  // The slice takes in both sides of the frame, so a message too long for the box would show.
  EXPECT_EQ(textAt(h.screen(), 12, 14, 52),
            "\xba File has been DECODED. Delete Encoded file Y/N:  \xba");
  EXPECT_EQ(h.terminal.beeps(), 1);
}

// One key answers, without a return. Return, Esc and blank all count as no, and the target must be
// there whatever the answer is.
TEST(EncodeDataFile, OnlyYDeletesTheSource) {
  const struct {
    const char* key;
    bool deletes;
  } cases[] = {{"Y", true},   {"y", true},     {"N", false}, {"n", false},
               {"\r", false}, {"\x1b", false}, {" ", false}};
  for (const auto& c : cases) {
    for (void (*function)(App&) : {encodeDataFile, decodeDataFile}) {
      Harness h;
      const bool encoding = function == encodeDataFile;
      const std::string source = encoding ? "MDX.DAT" : "MDX.ENC";
      h.writeFile(source, encoding ? cards(1) : encoded(cards(1), 'k'));
      h.terminal.type("k\r\r" + std::string(c.key));
      ASSERT_TRUE(h.run(function)) << c.key;
      EXPECT_EQ(h.exists(source), !c.deletes) << source << " " << c.key;
      EXPECT_TRUE(h.exists(encoding ? "MDX.ENC" : "MDX.DAT")) << c.key;
    }
  }
}

TEST(EncodeDataFile, NewEncodedFileIsPrivate) {
  Harness h;
  h.writeFile("MDX.DAT", cards(1));
  h.terminal.type("k\r\rn");
  ASSERT_TRUE(h.run(encodeDataFile));
  struct stat status {};
  ASSERT_EQ(::stat(h.path("MDX.ENC").c_str(), &status), 0);
  // Read and write for the owner, nothing for group and others. The target did not exist before,
  // so this covers a newly made file only.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// ---- Byte 255 and the wrong password ----------------------------------------------------------

TEST(EncodeDataFile, ByteTwoFiftyFiveIsRefusedAndNothingWritten) {
  Harness h;
  // The second line is well-formed apart from the byte 255 in its first text. Under k that byte
  // would encode to 107, just as 0 does, and come back as 0.
  h.writeFile("MDX.DAT", cards(1) + "\"\xff\",\"\",\"\",\"\",\"\",\"\",0,0\r\n");
  h.writeFile("MDX.ENC", "old");
  h.terminal.type("k\r\r");
  h.run(encodeDataFile);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-refused"));
  EXPECT_EQ(h.readFile("MDX.ENC"), "old");
  EXPECT_EQ((std::set<std::string>{"MDX.DAT", "MDX.ENC"}), filesIn(h));
}

TEST(EncodeDataFile, ByteTwoFiftyFiveFarIntoTheFileLeavesNoTrace) {
  Harness h;
  // The cards fill more than one block, so the first has already been mapped and handed to the
  // target when byte 255 turns up in the second. The listing then proves that neither a target nor
  // a working file stays behind.
  const std::string plain = cards(20000) + "\xff" + cards(1);
  h.writeFile("MDX.DAT", plain);
  h.terminal.type("k\r\rx");  // the key after the notice goes back to the menu
  ASSERT_TRUE(h.run(encodeDataFile));
  EXPECT_EQ(h.readFile("MDX.DAT"), plain);
  EXPECT_EQ(std::set<std::string>{"MDX.DAT"}, filesIn(h));
}

// Encoded with k and decoded with j, every byte comes back one too high. A quote becomes 35 and
// the first line already fails the check.
TEST(DecodeDataFile, WrongPasswordAsksBeforeReplacing) {
  Harness h;
  h.writeFile("MDX.ENC", encoded(cards(2), 'k'));
  h.writeFile("MDX.DAT", "old");
  h.terminal.type("j\r\r");
  h.run(decodeDataFile);
  EXPECT_TRUE(matchesScreen(h.screen(), "decode-wrong-password"));
}

TEST(DecodeDataFile, OnlyYReplacesAfterTheWarning) {
  const std::string enc = encoded(cards(2), 'k');
  const struct {
    const char* key;
    bool replaces;
  } cases[] = {{"Y", true},  {"y", true},   {"N", false},
               {"n", false}, {"\r", false}, {"\x1b", false}};
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.ENC", enc);
    h.writeFile("MDX.DAT", "old");
    // The last Y is for the closing question, which comes only after a replacement. On any other
    // answer the procedure returns at once and that key is left unread, which keysLeft shows.
    h.terminal.type("j\r\r" + std::string(c.key) + "Y");
    ASSERT_TRUE(h.run(decodeDataFile)) << c.key;
    if (c.replaces) {
      // The closing message follows, and its "Y" deletes the encoded file.
      EXPECT_EQ(h.readFile("MDX.DAT"), decoded(enc, 'j')) << c.key;
      EXPECT_EQ(std::set<std::string>{"MDX.DAT"}, filesIn(h)) << c.key;
    } else {
      EXPECT_EQ(h.readFile("MDX.DAT"), "old") << c.key;
      EXPECT_EQ(h.readFile("MDX.ENC"), enc) << c.key;
      EXPECT_EQ((std::set<std::string>{"MDX.DAT", "MDX.ENC"}), filesIn(h)) << c.key;
      EXPECT_EQ(h.terminal.keysLeft(), 1u) << "the closing message was not shown";
    }
  }
}

// ---- Faults -----------------------------------------------------------------------------------

TEST(EncodeDataFile, FullDiskShowsTheMessageUnderTheProgressScreen) {
  Harness h;
  // The progress screen shows the time and the whole picture is compared, so the clock must be
  // set.
  h.clock.setTime({13, 5, 9, 620});
  h.writeFile("MDX.DAT", cards(3));
  h.os.failNext("pwrite", ENOSPC, 1, "MDX.ENC");
  h.terminal.type("k\r\r");
  h.run(encodeDataFile);
  EXPECT_TRUE(matchesScreen(h.screen(), "encode-progress-disk-full"));
}

TEST(EncodeDataFile, TargetFaultsAreRetriedAndTheSourceKeptUntilWrittenWhole) {
  const struct {
    const char* call;
    int error;
    int row;  // where the message is written: below the disk prompt or the progress screen
    const char* message;
    bool streamed;  // the failure came after streaming, which starts again on a fresh screen
  } cases[] = {
      {"open", EROFS, 18, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", false},
      {"open", EACCES, 18, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", false},
      {"pwrite", ENOSPC, 15, "DISK FULL. REPLACE AND PRESS ENTER.", true},
      {"pwrite", EDQUOT, 15, "DISK FULL. REPLACE AND PRESS ENTER.", true},
      {"fsync", EIO, 15, "BAD DISK. REPLACE AND PRESS ENTER.", true},
      {"rename", EACCES, 15, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", true},
  };
  const std::string plain = cards(3);
  for (const auto& c : cases) {
    // Two failures in a row: after the first reply the message comes again, nothing deleted.
    Harness h;
    h.writeFile("MDX.DAT", plain);
    // The third return answers the first message. The step fails again, and the Y that follows
    // does not answer the second message, so the run never returns.
    h.os.failNext(c.call, c.error, 2, "MDX.ENC");
    h.terminal.type("k\r\r\rY");
    EXPECT_FALSE(h.run(encodeDataFile)) << c.call;
    EXPECT_EQ(textAt(h.screen(), c.row, 1, static_cast<int>(std::strlen(c.message))), c.message)
        << c.call;
    // A failed open comes before streaming, so the second message goes one row below the first.
    // After streaming, the retry starts a new ProgressScreen that has shown no time yet; it clears
    // the screen even if the clock has not moved, and the message lands on the same row again.
    const int second = c.streamed ? c.row : c.row + 1;
    EXPECT_EQ(textAt(h.screen(), second, 1, static_cast<int>(std::strlen(c.message))), c.message)
        << c.call;
    if (c.streamed) {
      EXPECT_EQ(textAt(h.screen(), 12, 32, 16), "*** Encoding ***") << c.call;
    }
    // The source is deleted only after the target has been written whole and the closing question
    // answered, so a run stuck on a fault must leave it as it was, with no partial target under
    // the final name.
    EXPECT_EQ(h.readFile("MDX.DAT"), plain) << c.call;
    EXPECT_FALSE(h.exists("MDX.ENC")) << c.call;

    // Once the fault is gone the same step goes through, and "Y" deletes the source.
    Harness retried;
    retried.writeFile("MDX.DAT", plain);
    retried.os.failNext(c.call, c.error, 1, "MDX.ENC");
    // The same keys as above, but with a single failure the third return is enough and the Y
    // reaches the closing question.
    retried.terminal.type("k\r\r\rY");
    ASSERT_TRUE(retried.run(encodeDataFile)) << c.call;
    EXPECT_EQ(retried.readFile("MDX.ENC"), encoded(plain, 'k')) << c.call;
    EXPECT_EQ(std::set<std::string>{"MDX.ENC"}, filesIn(retried)) << c.call;
  }
}

TEST(EncodeDataFile, ReadFaultMidFileIsRetriedWithoutLosingBytes) {
  Harness h;
  const std::string plain = cards(20000);
  h.writeFile("MDX.DAT", plain);
  h.os.failNext("read", EIO, 1, "MDX.DAT", 2);
  // The third return answers the fault message. Comparing the whole encoded file shows a block
  // that the retry lost or wrote twice.
  h.terminal.type("k\r\r\rn");
  ASSERT_TRUE(h.run(encodeDataFile));
  EXPECT_EQ(h.readFile("MDX.ENC"), encoded(plain, 'k'));
}

TEST(EncodeDataFile, FailedDeleteIsRetried) {
  Harness h;
  h.writeFile("MDX.DAT", cards(1));
  h.os.failNext("unlink", EACCES, 1, "MDX.DAT");
  // The return after the Y answers the message, and the deletion is tried again without a second
  // Y. The message stands on row 13, just below the closing question.
  h.terminal.type("k\r\rY\r");
  ASSERT_TRUE(h.run(encodeDataFile));
  EXPECT_FALSE(h.exists("MDX.DAT"));
  EXPECT_EQ(textAt(h.screen(), 13, 1, 20), "DISK WRITE PROTECTED");
}

TEST(DecodeDataFile, MissingSourceAsksForAnotherName) {
  Harness h;
  const std::string plain = cards(2);
  h.writeFile("OTHER.ENC", encoded(plain, 'k'));
  h.terminal.type("k\r\r\r");  // the first reply tries MDX.ENC again
  // Only the source takes the new name; the result still goes to MDX.DAT. The shift was taken
  // before the file was found missing, so the password is not asked again.
  h.terminal.type(h.path("OTHER.ENC") + "\rn");
  ASSERT_TRUE(h.run(decodeDataFile));
  EXPECT_EQ(h.readFile("MDX.DAT"), plain);
  EXPECT_EQ(h.readFile("OTHER.ENC"), encoded(plain, 'k'));
}

TEST(DecodeDataFile, MissingSourceMessageBelowTheDiskPrompt) {
  Harness h;
  // The last return is an empty reply, which tries the same name again, so the message appears a
  // second time one row lower. The source is opened while the target is being rewritten, so a run
  // that stops here must not have made MDX.DAT.
  h.terminal.type("k\r\r\r");
  h.run(decodeDataFile);
  EXPECT_EQ(textAt(h.screen(), 18, 1, 31), "FILE NOT FOUND. NEW FILE NAME? ");
  EXPECT_EQ(textAt(h.screen(), 19, 1, 31), "FILE NOT FOUND. NEW FILE NAME? ");
  EXPECT_FALSE(h.exists("MDX.DAT"));
}

}  // namespace
}  // namespace talveron
