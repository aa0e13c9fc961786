// The real program against its terminal: a window made too small and large again, and a locale
// without Unicode.
#include <map>

#include "screen/screen_model.h"
#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

class TerminalE2e : public E2eTest {};

constexpr char kTooSmallNotice[] = "Please make the window at least 80 columns by 25 rows.";

// The cells that differ between two pictures of the pane, as "row,column" for failure messages.
std::string differences(const std::vector<std::vector<PaneCell>>& want,
                        const std::vector<std::vector<PaneCell>>& got) {
  std::string out;
  for (size_t r = 0; r < want.size(); ++r) {
    for (size_t c = 0; c < want[r].size(); ++c) {
      const PaneCell& a = want[r][c];
      const PaneCell& b = got[r][c];
      if (a.glyph != b.glyph || a.foreground != b.foreground || a.background != b.background) {
        out += " " + std::to_string(r + 1) + "," + std::to_string(c + 1);
      }
    }
  }
  return out;
}

// NO_COLOR, set and not empty: the same screens without a colour, reverse video wherever a
// background carried the meaning (the menu's frame, the hint row) and bold for bright text.
TEST_F(TerminalE2e, NoColorGivesTheMonochromeLookWithTheLayoutUnchanged) {
  // The menu, and the missing data file's message with the hint row while the reply is typed.
  const auto screens = [&](const std::map<std::string, std::string>& env) {
    TmuxSession session(dir(), env);
    std::vector<std::vector<std::vector<PaneCell>>> shown;
    reachMenu(session);
    shown.push_back(session.cells());
    session.type("1");
    EXPECT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter")) << session.picture();
    shown.push_back(session.cells());
    session.type("S");
    EXPECT_TRUE(session.waitForText("Insert data disk - press enter")) << session.picture();
    session.press("Enter");
    EXPECT_TRUE(session.waitForText("ESCAPE: back to menu.", 25)) << session.picture();
    shown.push_back(session.cells());
    session.press("Escape");
    EXPECT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
    session.type("8");
    EXPECT_EQ(session.waitForExit(), 0);
    return shown;
  };
  const auto coloured = screens({{"NO_COLOR", ""}});
  const auto plain = screens({{"NO_COLOR", "1"}});
  ASSERT_EQ(coloured.size(), plain.size());
  EXPECT_EQ(coloured[2][24][1].background, kBlue);  // the hint row has its colour without it
  for (size_t screen = 0; screen < coloured.size(); ++screen) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    for (size_t r = 0; r < coloured[screen].size(); ++r) {
      for (size_t c = 0; c < coloured[screen][r].size(); ++c) {
        const PaneCell& colour = coloured[screen][r][c];
        const PaneCell& mono = plain[screen][r][c];
        const std::string where = std::to_string(r + 1) + "," + std::to_string(c + 1);
        EXPECT_EQ(mono.glyph, colour.glyph) << where;
        EXPECT_EQ(mono.background, 0) << where;
        EXPECT_TRUE(mono.foreground == kWhite || mono.foreground == kBrightWhite) << where;
        EXPECT_EQ(mono.reverse, colour.background != 0) << where;
        // (Bold shows on a glyph only; tmux does not report it for a blank.)
        if (colour.glyph != " ") {
          EXPECT_EQ(mono.foreground == kBrightWhite, colour.foreground >= 8) << where;
        }
      }
    }
  }
}

TEST_F(TerminalE2e, TooSmallWindowShowsTheNoticeAndTheScreenComesBackWhole) {
  TmuxSession session(dir());
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  session.type("A:xy");
  ASSERT_TRUE(session.waitForCursor(12, 45)) << session.picture();
  const std::vector<std::vector<PaneCell>> before = session.cells();

  for (const auto& [columns, rows] : {std::pair{79, 25}, std::pair{80, 24}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    session.resize(columns, rows);
    ASSERT_TRUE(session.waitForText(kTooSmallNotice, 1)) << session.picture();
    EXPECT_FALSE(session.waitForText("Enter Drive", 0, std::chrono::milliseconds(0)));
    session.resize(80, 25);
    ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File: A:xy", 12))
        << session.picture();
    EXPECT_FALSE(session.waitForText(kTooSmallNotice, 0, std::chrono::milliseconds(0)));
    EXPECT_EQ(differences(before, session.cells()), "") << session.picture();
    EXPECT_TRUE(session.waitForCursor(12, 45)) << session.picture();
  }
  // The entry goes on where it was.
  session.type("z");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File: A:xyz", 12))
      << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

// What a person sees of a cell: its glyph, and whether the terminal draws it as a line.
struct Seen {
  int row;
  int column;
  const char* glyph;
  bool line;
};

void expectSeen(const std::vector<std::vector<PaneCell>>& cells, std::initializer_list<Seen> seen) {
  for (const Seen& s : seen) {
    const PaneCell& cell = cells[static_cast<size_t>(s.row - 1)][static_cast<size_t>(s.column - 1)];
    EXPECT_EQ(cell.glyph, s.glyph) << "at " << s.row << "," << s.column;
    EXPECT_EQ(cell.lineDrawing, s.line) << "at " << s.row << "," << s.column;
  }
}

TEST_F(TerminalE2e, WithoutUnicodeFramesAreLinesAndOtherBytesQuestionMarks) {
  // A name holding ESC [ 2 J, a control byte and a byte above 127.
  writeFile("MDX.DAT", "\"\x1b[2J Caf\x82 \x01\",\"12\",\"11/91\",\"NA\",\"NA\",\"NA\",100,0\r\n");
  TmuxSession session(dir(), {{"LC_ALL", "C"}});
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  // The title's double frame in the terminal's line-drawing set: corners, bars and sides.
  expectSeen(session.cells(), {{5, 12, "l", true},
                               {5, 13, "q", true},
                               {5, 67, "k", true},
                               {6, 12, "x", true},
                               {6, 67, "x", true},
                               {19, 12, "m", true},
                               {19, 66, "q", true},
                               {19, 67, "j", true},
                               {11, 36, "T", false}});
  EXPECT_EQ(glyphsAt(session.rows(), 11, 35, 10), " TALVERON ");
  EXPECT_EQ(session.cells()[4][11].background, 4);

  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  enter(session, "A:");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  startListing(session);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
  const std::vector<std::string> rows = session.rows();
  // ESCAPE, byte 130 and byte 1 each show as "?"; the screen was not cleared by the name.
  EXPECT_EQ(glyphsAt(rows, 6, 1, 80),
            "?[2J Caf? ?                12                       11/91              $  100.00")
      << session.picture();
  EXPECT_EQ(glyphsAt(rows, 2, 30, 20), "Credit Cards on File");
  expectSeen(session.cells(), {{1, 1, "l", true}, {2, 1, "x", true}, {3, 80, "j", true}});
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(TerminalE2e, UnknownTerminalIsReportedOnStandardErrorWithStatusOne) {
  TmuxSession session(dir(), {{"TERM", "no-such-terminal"}});
  EXPECT_EQ(session.waitForExit(), 1) << session.picture();
  EXPECT_TRUE(session.waitForText("talveron: cannot use this terminal (TERM=no-such-terminal)", 1))
      << session.picture();
}

}  // namespace
}  // namespace talveron::e2e
