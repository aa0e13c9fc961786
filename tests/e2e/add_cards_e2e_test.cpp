// Menu choice 3 on the real program: two cards typed and appended, bytes checked on disk.
#include <sys/stat.h>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

// Follows one add run on the screen and then on disk. The waits between the steps keep keys from
// reaching the wrong screen, and the file is read only once the menu is back after the disk
// prompt. A full card and one with just a name share the run, so one exact comparison covers typed
// values and filled-in ones.
class AddCardsE2e : public E2eTest {};

TEST_F(AddCardsE2e, TwoCardsLandInTheDataFileByteForByte) {
  TmuxSession session(dir());
  reachMenu(session);
  session.type("3");
  ASSERT_TRUE(session.waitForText("Type END to exit", 2)) << session.picture();
  ASSERT_TRUE(session.waitForText("Entry # : 1", 5)) << session.picture();
  // Typing order is not file order: the amounts 1500 and 20 come third and fourth here but end the
  // card line, unquoted.
  for (const char* field : {"First Bank", "1234", "1500", "20", "11/91", "P.O. Box 15",
                            "Springfield, ST 00000", "800-555-0100"}) {
    enter(session, field);
  }
  ASSERT_TRUE(session.waitForText("Are Entries Correct (Y/N):", 21)) << session.picture();
  session.type("Y");
  ASSERT_TRUE(session.waitForText("Entry # : 2", 5)) << session.picture();
  // Left empty, the text fields become NA and the two amounts 0.
  for (const char* field : {"Store Card", "", "", "", "", "", "", ""}) enter(session, field);
  ASSERT_TRUE(session.waitForText("Are Entries Correct (Y/N):", 21)) << session.picture();
  EXPECT_EQ(glyphsAt(session.rows(), 9, 18, 2), "NA");
  session.type("y");
  ASSERT_TRUE(session.waitForText("Entry # : 3", 5)) << session.picture();
  enter(session, "END");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  const auto cells = session.cells();
  EXPECT_EQ(cells[15][24].foreground, 7);  // grey on blue
  EXPECT_EQ(cells[15][24].background, 1);
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(readFile("MDX.DAT"),
            "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield, ST 00000\","
            "\"800-555-0100\",1500,20\r\n"
            "\"Store Card\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",0,0\r\n");
  struct stat status {};
  ASSERT_EQ(::stat((dir() / "MDX.DAT").c_str(), &status), 0);
  // The test never writes this file itself, so this is the mode the program gives a new one.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace talveron::e2e
