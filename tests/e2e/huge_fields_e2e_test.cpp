// Files with huge fields on the real program run under a limit of its address space: the list
// reads each text to its first 255 characters, and the deletion pass copies a kept card with a
// longer field as it stands, a block at a time, so the program's memory does not grow with a
// field, however long, and nothing of the card is lost.
#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

class HugeFieldsE2e : public E2eTest {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a program under AddressSanitizer reserves more address space than the limit";
#endif
  }
};

// Far below what holding one of the fields below would take.
const std::string kAddressSpaceLimit = "prlimit --as=" + std::to_string(160 << 20);

const std::string kAlpha = "\"Alpha\",\"111\",\"1/91\",\"Box 1\",\"One ST\",\"555-0001\",100,1\r\n";
const std::string kBeta = "\"Beta\",\"222\",\"2/92\",\"Box 2\",\"Two ST\",\"555-0002\",200,2\r\n";

TEST_F(HugeFieldsE2e, ListAndDeletionStayWithinALimitOfMemory) {
  const struct {
    const char* name;
    std::string hugeCard;  // the third card of the file
    std::string lineEnd;   // what the deletion adds to the card it keeps
  } cases[] = {
      {"a 200 MB quoted field left open", "\"" + std::string(200 << 20, 'x'), "\r\n"},
      {"a 100 MB unquoted field", std::string(100 << 20, 'y') + ",1,2,3,4,5,6,7\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("MDX.DAT", kAlpha + kBeta + c.hugeCard);
    TmuxSession session(dir(), {}, SessionOptions{.runUnder = kAddressSpaceLimit});
    reachMenu(session);

    session.type("1");
    ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter", 12))
        << session.picture();
    session.type("S");
    ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22, std::chrono::seconds(60)))
        << session.picture();
    EXPECT_TRUE(session.waitForText(std::string(27, c.hugeCard[1]), 8)) << session.picture();
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

    session.type("6");
    ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
    enter(session, "Alpha");
    ASSERT_TRUE(session.waitForText("Delete this record Y/N:", 21)) << session.picture();
    enter(session, "Y");
    ASSERT_TRUE(session.waitForText("Press ENTER to continue", 21, std::chrono::seconds(60)))
        << session.picture();
    EXPECT_TRUE(session.waitForText("Record Deleted", 16)) << session.picture();
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
    session.type("8");
    EXPECT_EQ(session.waitForExit(), 0) << session.picture();
    EXPECT_TRUE(readFile("MDX.DAT") == kBeta + c.hugeCard + c.lineEnd)
        << readFile("MDX.DAT").size() << " bytes";
  }
}

}  // namespace
}  // namespace talveron::e2e
