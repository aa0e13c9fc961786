// The editing keys of a typed entry on the real program, as the terminal sends them: what the
// entry shows and where the cursor stands after each key, and what gets stored in the end.
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

class EditingKeysE2e : public E2eTest {};

// The card-name entry of menu choice 3 starts on row 7, column 20, over 24 placeholder stars.
constexpr int kNameRow = 7;
constexpr int kNameColumn = 20;

// Waits for the entry to show `text` and the cursor to stand `position` characters into it.
void expectEntry(TmuxSession& session, int row, int column, const std::string& text, int position) {
  ASSERT_TRUE(session.waitForText(text, row)) << session.picture();
  EXPECT_EQ(glyphsAt(session.rows(), row, column, static_cast<int>(text.size())), text)
      << session.picture();
  EXPECT_TRUE(session.waitForCursor(row, column + position))
      << "cursor at column " << session.cursor().second << ", wanted " << column + position;
}

TEST_F(EditingKeysE2e, ArrowsHomeEndInsAndDelEditTheCardName) {
  TmuxSession session(dir());
  reachMenu(session);
  session.type("3");
  ASSERT_TRUE(session.waitForText("Entry # : 1", 5)) << session.picture();
  ASSERT_TRUE(session.waitForCursor(kNameRow, kNameColumn)) << session.picture();

  session.type("Frst Bnk");
  expectEntry(session, kNameRow, kNameColumn, "Frst Bnk****************", 8);
  // Home and Right, then Ins: the "i" goes in between instead of over the "r".
  session.press("Home");
  expectEntry(session, kNameRow, kNameColumn, "Frst Bnk", 0);
  session.press("Right");
  expectEntry(session, kNameRow, kNameColumn, "Frst Bnk", 1);
  session.press("IC");
  session.type("i");
  expectEntry(session, kNameRow, kNameColumn, "First Bnk***************", 2);
  // End goes back to overwriting; Left twice and Ins put the "a" before the "n".
  session.press("End");
  expectEntry(session, kNameRow, kNameColumn, "First Bnk", 9);
  session.press("Left");
  session.press("Left");
  expectEntry(session, kNameRow, kNameColumn, "First Bnk", 7);
  session.press("IC");
  session.type("a");
  expectEntry(session, kNameRow, kNameColumn, "First Bank**************", 8);
  // Typed at the end the line grows; Del takes the character under the cursor, and the cells
  // the shorter line no longer covers are blanked.
  session.press("End");
  session.type("XY");
  expectEntry(session, kNameRow, kNameColumn, "First BankXY************", 12);
  session.press("Left");
  session.press("Left");
  session.press("DC");
  session.press("DC");
  expectEntry(session, kNameRow, kNameColumn, "First Bank  ************", 10);
  // Overwriting is the default again after a move: Home and "G" replace the "F".
  session.press("Home");
  session.type("G");
  expectEntry(session, kNameRow, kNameColumn, "Girst Bank  ", 1);
  session.press("Left");
  session.type("F");
  expectEntry(session, kNameRow, kNameColumn, "First Bank  ", 1);

  session.press("Enter");
  for (const char* field :
       {"1234", "1500", "20", "11/91", "P.O. Box 15", "Springfield, ST 00000", "800-555-0100"}) {
    enter(session, field);
  }
  confirmOneCardUpToTheDisk(session);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(readFile("MDX.DAT"),
            "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield, ST 00000\","
            "\"800-555-0100\",1500,20\r\n");
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

// A paste is typed into the entry that has the cursor: its line end and tab do not press ENTER
// or move, a double quote is refused as when typed, and at a one-key prompt it answers nothing.
TEST_F(EditingKeysE2e, APasteIsTypedIntoTheEntryAndAnswersNoPrompt) {
  TmuxSession session(dir());
  reachMenu(session);
  session.paste("3\n");
  session.type("3");
  ASSERT_TRUE(session.waitForText("Entry # : 1", 5)) << session.picture();
  ASSERT_TRUE(session.waitForCursor(kNameRow, kNameColumn)) << session.picture();
  session.paste("Vi\"sa\tCard\r\n");
  expectEntry(session, kNameRow, kNameColumn, "VisaCard****************", 8);
  session.press("Enter");
  for (const char* field : {"1", "2", "3", "1/99", "a", "b", "c"}) enter(session, field);
  confirmOneCardUpToTheDisk(session);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(readFile("MDX.DAT"), "\"VisaCard\",\"1\",\"1/99\",\"a\",\"b\",\"c\",2,3\r\n");
  // At the menu, a pasted 8 ends nothing; the typed one does.
  session.paste("8");
  session.paste("8\n");
  EXPECT_EQ(session.waitForExit(std::chrono::milliseconds(300)), -1);
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(EditingKeysE2e, WordMovesAndCtrlEndEditTheDataPath) {
  std::filesystem::create_directory(dir() / "cards");
  writeFile("cards/MDX.DAT",
            "\"Alpha\",\"111\",\"1/91\",\"Box 1\",\"One, ST\",\"555-0001\",100,1\r\n");
  TmuxSession session(dir());
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  // The entry follows the prompt on row 12 from column 41.
  constexpr int kRow = 12;
  constexpr int kColumn = 41;
  ASSERT_TRUE(session.waitForCursor(kRow, kColumn)) << session.picture();

  session.type("A:cards\\old");
  expectEntry(session, kRow, kColumn, "A:cards\\old", 11);
  // Ctrl+Left goes to the start of the word before the cursor; Ctrl+End erases from there.
  session.press("C-Left");
  expectEntry(session, kRow, kColumn, "A:cards\\old", 8);
  session.press("C-End");
  expectEntry(session, kRow, kColumn, "A:cards\\   ", 8);
  session.press("C-Left");
  expectEntry(session, kRow, kColumn, "A:cards\\", 2);
  session.press("C-Left");
  expectEntry(session, kRow, kColumn, "A:cards\\", 0);
  // Ctrl+Right goes past the word and the characters up to the next one.
  session.press("C-Right");
  expectEntry(session, kRow, kColumn, "A:cards\\", 2);
  session.press("C-Right");
  expectEntry(session, kRow, kColumn, "A:cards\\", 8);
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  // The path as edited is where the data file is looked for.
  session.type("2");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Alpha");
  ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
  EXPECT_EQ(glyphsAt(session.rows(), 11, 38, 5), "Alpha");
  session.type("Y");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace talveron::e2e
