// Menu choice 7 on the real program: the data file encoded, checked against the byte map on
// disk, deleted, and decoded back byte for byte.
#include <sys/stat.h>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

class EncodeE2e : public E2eTest {};

const std::string kCards =
    "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield, ST 00000\","
    "\"800-555-0100\",1500,20\r\n"
    "\"Store \x1a Card\",\"NA\",\"NA\",\"NA\",\"\x82t\xe9\",\"NA\",0,-2.5\r\n";

// The encoded form of each byte, written out from the rule: up by the shift, modulo 255.
std::string encodedBy(const std::string& bytes, int p) {
  std::string out;
  for (const char c : bytes) {
    const int sum = static_cast<unsigned char>(c) + p;
    out += static_cast<char>(sum <= 255 ? sum : sum - 255);
  }
  return out;
}

void openMenu(TmuxSession& session) {
  session.type("7");
  ASSERT_TRUE(session.waitForText("1 - Encode File", 11)) << session.picture();
  ASSERT_TRUE(session.waitForText("Enter selection:", 19)) << session.picture();
}

// One direction, from the menu choice to the closing message.
void run(TmuxSession& session, const std::string& choice, const std::string& password,
         const std::string& closing, int closingRow = 12) {
  enter(session, choice);
  ASSERT_TRUE(session.waitForText("Enter password:", 12)) << session.picture();
  session.type(password);
  ASSERT_TRUE(session.waitForText("Enter password: " + std::string(password.size(), '*'), 12))
      << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText(closing, closingRow)) << session.picture();
}

TEST_F(EncodeE2e, EncodeDeleteAndDecodeGiveTheDataFileBack) {
  writeFile("MDX.DAT", kCards);
  TmuxSession session(dir());
  reachMenu(session);
  openMenu(session);
  const auto menu = session.cells();
  EXPECT_EQ(menu[8][25].glyph, "\u2554");
  EXPECT_EQ(menu[8][25].foreground, 14);  // the frame is yellow on black
  EXPECT_EQ(menu[8][25].background, 0);

  run(session, "1", "secret", "File has been ENCODED. Delete original file Y/N:");
  const auto closing = session.cells();
  EXPECT_EQ(closing[11][14].background, 4);  // the closing box is red
  EXPECT_EQ(readFile("MDX.ENC"), encodedBy(kCards, 's'));
  struct stat status {};
  ASSERT_EQ(::stat((dir() / "MDX.ENC").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  session.type("Y");
  ASSERT_TRUE(session.waitForText("1 - Encode File", 11)) << session.picture();
  EXPECT_FALSE(std::filesystem::exists(dir() / "MDX.DAT"));

  // Any password with the same first character decodes it.
  run(session, "2", "sesame", "File has been DECODED. Delete Encoded file Y/N:");
  EXPECT_EQ(readFile("MDX.DAT"), kCards);
  session.type("n");
  ASSERT_TRUE(session.waitForText("1 - Encode File", 11)) << session.picture();
  EXPECT_TRUE(std::filesystem::exists(dir() / "MDX.ENC"));

  enter(session, "3");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(EncodeE2e, WrongPasswordLeavesBothFiles) {
  const std::string encoded = encodedBy(kCards, 'k');
  writeFile("MDX.ENC", encoded);
  writeFile("MDX.DAT", "old");
  TmuxSession session(dir());
  reachMenu(session);
  openMenu(session);
  run(session, "2", "j", "Replace MDX.DAT anyway (Y/N):", 13);
  session.type("n");
  ASSERT_TRUE(session.waitForText("1 - Encode File", 11)) << session.picture();
  EXPECT_EQ(readFile("MDX.DAT"), "old");
  EXPECT_EQ(readFile("MDX.ENC"), encoded);
  for (const auto& entry : std::filesystem::directory_iterator(dir())) {
    const std::string name = entry.path().filename().string();
    // The session keeps its own files, named with a leading dot, beside the data.
    EXPECT_TRUE(name == "MDX.DAT" || name == "MDX.ENC" || name[0] == '.') << name;
  }
  enter(session, "3");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace talveron::e2e
