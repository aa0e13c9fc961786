/*
 * Checks the dialer's questions, its screens and the bytes it sends, and how ModemChannel deals
 * with a modem that is slow to answer or a port that does not exist. Keys are typed ahead into a
 * Harness, and for a call COM1 or COM2 is mapped to a FakeModem. Where the keys end early, the run
 * stops at the next question and the screen is compared as it stands there.
 */
#include "lostcard/dialer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>

#include "lostcard/modem_channel.h"
#include "screen/program_exit.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

// A pseudo-terminal standing in for the modem: the program opens its slave side, the test reads
// what was sent from the master side.
class FakeModem {
 public:
  FakeModem() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("pty");
    path_ = name;
  }
  ~FakeModem() {
    ::close(master_);
    ::close(slave_);
  }
  const std::string& path() const { return path_; }
  std::string received() {
    std::string out;
    char buffer[256];
    struct pollfd fd {
      master_, POLLIN, 0
    };
    // Ends after 200 ms without new bytes, since nothing in the stream marks the end of what was
    // sent.
    while (poll(&fd, 1, 200) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  // Held open by the test as well, so the master side does not see a hang-up when the program
  // closes the port.
  int slave_ = -1;
  std::string path_;
};

const CardRecord kCard{"First Bank", "1", "11/91", "Box", "Town", "800-555-0100", 1, 1};

TEST(SetUpDialer, AsksUntilEachAnswerIsOneItKnows) {
  // In the second row P, tone and an empty answer are refused before R; com1, 3 and 1.5 before 1;
  // 5 and 0 before 2, which picks 1200.
  const struct {
    const char* keys;
    const char* mode;
    const char* portSpec;
  } cases[] = {
      {"t\r2\r4\r", "T", "COM2:9600,N,8,1"},
      {"P\rtone\r\rR\rcom1\r3\r1.5\r1\r5\r0\r2\r", "P", "COM1:1200,N,8,1"},
      {"T\r1\r1\r", "T", "COM1:300,N,8,1"},
      {"T\r2 \r3\r", "T", "COM2:2400,N,8,1"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.terminal.type(c.keys);
    DialerSettings dialer;
    ASSERT_TRUE(h.run([&](App& app) { dialer = setUpDialer(app); })) << c.keys;
    EXPECT_EQ(dialer.dialMode, c.mode);
    EXPECT_EQ(dialer.portSpec, c.portSpec);
    EXPECT_EQ(h.terminal.keysLeft(), 0u);
  }
}

TEST(SetUpDialer, Screens) {
  Harness h;
  // No speed is typed, so the run stops with the speed menu showing.
  h.terminal.type("T\r1\r");
  h.run([](App& app) { setUpDialer(app); });
  EXPECT_TRUE(matchesScreen(h.screen(), "dialer-setup"));
}

TEST(DialCard, SendsTheDialCommandAndNothingElse) {
  for (const char* mode : {"T", "P"}) {
    Harness h;
    FakeModem modem;
    // Index 1 stands for COM2 and index 0 for COM1; it has to agree with the port name in the
    // settings.
    h.app.devices.serialPorts[1] = modem.path();
    const DialerSettings dialer{mode, "COM2:", "COM2:2400,N,8,1"};
    // The x must not turn up among the bytes the modem receives.
    h.terminal.type("x\r");
    ASSERT_TRUE(h.run([&](App& app) { dialCard(app, dialer, kCard); }));
    EXPECT_EQ(modem.received(), std::string("ATD") + mode + ",800-555-0100;\r");
  }
}

TEST(DialCard, PhoneIsSentAsStored) {
  Harness h;
  FakeModem modem;
  h.app.devices.serialPorts[0] = modem.path();
  const DialerSettings dialer{"T", "COM1:", "COM1:300,N,8,1"};
  h.terminal.type("\r");
  CardRecord card = kCard;
  card.phone = "NA";
  ASSERT_TRUE(h.run([&](App& app) { dialCard(app, dialer, card); }));
  EXPECT_EQ(modem.received(), "ATDT,NA;\r");
}

TEST(DialCard, DialingAndCallBoxes) {
  Harness h;
  FakeModem modem;
  h.app.devices.serialPorts[0] = modem.path();
  const DialerSettings dialer{"T", "COM1:", "COM1:9600,N,8,1"};
  // Without an ENTER the run stops while the call is still on, with both boxes on the screen.
  h.run([&](App& app) { dialCard(app, dialer, kCard); });
  EXPECT_TRUE(matchesScreen(h.screen(), "dialer-call"));
}

TEST(ModemChannel, ModemThatNeverRaisesDsrTimesOutAndIsRetried) {
  Harness h;
  FakeModem modem;
  h.os.modemLinesFrom(15000);  // the modem comes up after the first time-out
  h.kit.moveCursor(19, 1);
  h.terminal.type("\r");
  // The first wait for DSR gives up after 10000 ms; the ENTER typed above starts a second one,
  // which finds the lines up at 15000.
  auto channel = ModemChannel::open(h.app.choice(), h.clock, modem.path(), 2400);
  EXPECT_EQ(textAt(h.screen(), 19, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  EXPECT_GE(h.clock.monotonicMs(), 15000);
  channel->send("AT\r");
  channel->close();
  EXPECT_EQ(modem.received(), "AT\r");
}

TEST(ModemChannel, MissingPortEndsTheProgram) {
  Harness h;
  // The missing port surfaces as FatalError, not as the DeviceError that failModem throws inside
  // the step.
  EXPECT_THROW(ModemChannel::open(h.app.choice(), h.clock, "/dev/talveron-no-such-port", 2400),
               FatalError);
}

}  // namespace
}  // namespace talveron
