// A real full disk first takes part of a write (a short count) and only then refuses the next one
// with ENOSPC. The seam's room model does the same, so the deletion pass and the change are run
// against a disk that fills during their writes, stays full through replies and then gets room:
// every byte of every kept card must be in the new file, long fields included.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "cards/change_card.h"
#include "cards/delete_card.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::rowText;

std::string card(int number, const std::string& name) {
  const std::string n = std::to_string(number);
  return cardLine({name, "4000-" + n, "11/91", "Box " + n + std::string(120, 'a'),
                   "Town " + n + std::string(static_cast<size_t>(number % 200), 'c'), "555-0100",
                   1500, 20});
}

std::string card(int number) {
  return card(number, "Card " + std::to_string(number));
}

// A card whose address is longer than a record holds, in the table and far past it.
std::string longCard(int number) {
  return "\"Card " + std::to_string(number) + "\",\"4000\",\"11/91\",\"" + std::string(1523, 'l') +
         "\",\"Town\",\"555\",1,2\r\n";
}

constexpr int kCards = 6000;  // several read and write blocks

// The file before, with the card numbered `changed` as `replacement` (nothing: left out).
std::string cardsWith(int changed, const std::optional<std::string>& replacement) {
  std::string bytes;
  for (int n = 1; n <= kCards; ++n) {
    if (n == changed) {
      if (replacement) bytes += *replacement;
    } else {
      bytes += n == 5 || n == 4000 ? longCard(n) : card(n);
    }
  }
  return bytes;
}

constexpr size_t kPlenty = 1 << 30;

struct FullDisk {
  const char* name;
  void (*function)(App&);
  std::string keys;
  size_t roomAtStart;
  // The room there is after each message, in turn, answered with ENTER; the last one stays.
  std::vector<size_t> roomAtMessage;
};

TEST(FullDisk, EveryKeptByteIsWrittenWhenTheDiskFillsDuringTheWrites) {
  const std::string before = cardsWith(0, std::nullopt);
  const std::string appended = card(3, "Card 3b");
  const FullDisk cases[] = {
      // The rewrite takes part of its data; the disk is still full at the first ENTER.
      {"a deletion", deleteCard, "Card 3\rY\r\r", 300 * 1024, {0, kPlenty}},
      {"a deletion full at its last block",
       deleteCard,
       "Card 3\rY\r\r",
       before.size() - 5000,
       {5000, 0, kPlenty}},
      // The change's append meets a full disk, gets room for the append only, then the
      // deletion's rewrite meets the full disk, then room.
      {"a change",
       changeCard,
       "Card 3\rYCard 3b\r\r\r\r\r\r\r\rY\r\rYY\r\r",
       0,
       {appended.size(), 0, kPlenty}},
      {"a change whose append is cut short",
       changeCard,
       "Card 3\rYCard 3b\r\r\r\r\r\r\r\rY\r\rYY\r\r",
       100,
       {appended.size() + 700, kPlenty}},
  };
  for (const FullDisk& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", before);
    h.os.roomFor(c.roomAtStart);
    h.terminal.type(c.keys);
    size_t messages = 0;
    h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
      if (rowText(screen, screen.row()).find("DISK FULL. REPLACE AND PRESS ENTER.") ==
          std::string::npos) {
        return std::nullopt;
      }
      h.os.roomFor(c.roomAtMessage[std::min(messages, c.roomAtMessage.size() - 1)]);
      ++messages;
      return keys::kEnter;
    });
    EXPECT_TRUE(h.run(c.function) && h.terminal.keysLeft() == 0) << c.name;
    EXPECT_GE(messages, c.roomAtMessage.size() - 1) << c.name;
    const std::string expected =
        c.function == deleteCard ? cardsWith(3, std::nullopt) : cardsWith(3, "") + appended;
    const std::string after = h.readFile("MDX.DAT");
    EXPECT_EQ(after.size(), expected.size()) << c.name;
    EXPECT_TRUE(after == expected) << c.name;
  }
}

}  // namespace
}  // namespace talveron
