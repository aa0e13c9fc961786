// A fresh working directory for each end-to-end test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_directory.h"

namespace talveron::e2e {

// Goes from the title through the path prompt to the main menu.
inline void reachMenu(TmuxSession& session, const std::string& path = "A:") {
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  session.type(path);
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

// Types a line and presses ENTER.
inline void enter(TmuxSession& session, const std::string& text) {
  if (!text.empty()) session.type(text);
  session.press("Enter");
}

// At the question on the first card's entries: Y, END at the second entry, then `diskKey` at the
// disk prompt.
inline void confirmOneCardUpToTheDisk(TmuxSession& session, const std::string& diskKey = "Enter") {
  ASSERT_TRUE(session.waitForText("Are Entries Correct (Y/N):", 21)) << session.picture();
  session.type("Y");
  ASSERT_TRUE(session.waitForText("Entry # : 2", 5)) << session.picture();
  enter(session, "END");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press(diskKey);
}

// Menu choice 3: one card, its fields typed in the order the entry screen asks for them (name,
// account, credit line, annual fee, expires, address, city, phone), then END and ENTER at the
// disk prompt.
inline void addOneCardUpToTheDisk(TmuxSession& session, std::initializer_list<std::string> fields) {
  session.type("3");
  ASSERT_TRUE(session.waitForText("Entry # : 1", 5)) << session.picture();
  for (const std::string& field : fields) enter(session, field);
  confirmOneCardUpToTheDisk(session);
}

// The same, back to the main menu.
inline void addOneCard(TmuxSession& session, std::initializer_list<std::string> fields) {
  addOneCardUpToTheDisk(session, fields);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

// Menu choice 1 on the screen, up to the first page of the list.
inline void startListing(TmuxSession& session) {
  session.type("1");
  ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter", 12)) << session.picture();
  session.type("S");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
}

// Menu choice 6: the card of that name deleted (Y), back at the main menu.
inline void deleteOneCard(TmuxSession& session, const std::string& name) {
  session.type("6");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, name);
  ASSERT_TRUE(session.waitForText("Delete this record Y/N:", 21)) << session.picture();
  enter(session, "Y");
  ASSERT_TRUE(session.waitForText("Press ENTER to continue", 21)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

// The terminal is back in its normal line mode (as `stty -a` shows it) after the program ended.
inline bool terminalRestored(const std::string& stty) {
  return stty.find(" icanon") != std::string::npos && stty.find(" echo ") != std::string::npos;
}

class E2eTest : public ::testing::Test, public testing::ScratchDirectory {
 protected:
  E2eTest() : ScratchDirectory("talveron-e2e") {}
};

}  // namespace talveron::e2e
