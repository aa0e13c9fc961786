// Menu choices 3, 2, 4 and 6 on the real program, one after the other on the same data file.
#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

// Takes three cards through one session in which each step works on the file the last one left:
// add, look up, edit, delete. An edit does not replace the card in place: the changed copy goes in
// after the old card, which is then offered for deletion, so for a while two cards share a name.
// The screens are checked along the way, the file's bytes once at the end.
class CardMaintenanceE2e : public E2eTest {};

// Fields go in typing order: name, account, credit line, annual fee, expiry, address, city, phone.
// A failed assertion in here leaves only this helper; the calling test goes on.
void addCard(TmuxSession& session, const std::vector<std::string>& fields) {
  for (const std::string& field : fields) enter(session, field);
  ASSERT_TRUE(session.waitForText("Are Entries Correct (Y/N):", 21)) << session.picture();
  session.type("Y");
}

TEST_F(CardMaintenanceE2e, AddShowChangeDelete) {
  TmuxSession session(dir());
  reachMenu(session);

  session.type("3");
  ASSERT_TRUE(session.waitForText("Entry # : 1", 5)) << session.picture();
  addCard(session, {"Alpha", "111", "100", "1", "1/91", "Box 1", "One, ST", "555-0001"});
  ASSERT_TRUE(session.waitForText("Entry # : 2", 5)) << session.picture();
  addCard(session, {"Beta", "222", "200", "2", "2/92", "Box 2", "Two, ST", "555-0002"});
  ASSERT_TRUE(session.waitForText("Entry # : 3", 5)) << session.picture();
  addCard(session, {"Gamma", "333", "300", "3", "3/93", "Box 3", "Three, ST", "555-0003"});
  ASSERT_TRUE(session.waitForText("Entry # : 4", 5)) << session.picture();
  enter(session, "END");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  session.type("2");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Beta");
  ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
  const auto rows = session.rows();
  EXPECT_EQ(glyphsAt(rows, 2, 28, 23), "Display Specific Record");
  EXPECT_EQ(glyphsAt(rows, 9, 1, 22), "Credit Line: $  200.00");
  EXPECT_EQ(glyphsAt(rows, 11, 38, 4), "Beta");
  session.type("Y");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  session.type("4");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Gamma");
  ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
  session.type("Y");
  // An empty answer keeps the old value, and so does the 0 typed for the credit line: only the
  // account changes, and the card line still ends in 300,3.
  for (const char* field : {"", "999", "0", "", "", "", "", ""}) enter(session, field);
  ASSERT_TRUE(session.waitForText("Are Entries Correct (Y/N):", 18)) << session.picture();
  enter(session, "Y");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Delete Old Record Y/N:", 12)) << session.picture();
  session.type("Y");
  ASSERT_TRUE(session.waitForText("Delete this record Y/N:", 21)) << session.picture();
  enter(session, "Y");  // the old Gamma
  // The question is put for each card named Gamma in turn; account 999 shows that the pass has
  // moved on from the old card to the copy.
  ASSERT_TRUE(session.waitForText("Account #: 999", 7)) << session.picture();
  enter(session, "N");  // the edited copy stays
  ASSERT_TRUE(session.waitForText("Press ENTER to continue", 21)) << session.picture();
  // Fourteen blanks match the length of "Record Deleted", which this row shows after a deletion;
  // after the N it must not stand there.
  EXPECT_EQ(glyphsAt(session.rows(), 16, 33, 14), std::string(14, ' '));
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  session.type("6");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Alpha");
  ASSERT_TRUE(session.waitForText("Delete this record Y/N:", 21)) << session.picture();
  // The leading space and the small letter must still count as a yes.
  enter(session, " y");
  ASSERT_TRUE(session.waitForText("Record Deleted", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  EXPECT_EQ(readFile("MDX.DAT"),
            "\"Beta\",\"222\",\"2/92\",\"Box 2\",\"Two, ST\",\"555-0002\",200,2\r\n"
            "\"Gamma\",\"999\",\"3/93\",\"Box 3\",\"Three, ST\",\"555-0003\",300,3\r\n");
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace talveron::e2e
