/*
 * Asks how to dial and then places a call for one card over a serial modem. setUpDialer repeats
 * its questions until each has a usable answer and packs the results into DialerSettings; dialCard
 * later opens a ModemChannel from those settings, sends one dial command and holds the port until
 * the user presses ENTER. The speed travels inside portSpec as text, so kSpeeds is used twice: to
 * build that text and to turn it back into a number.
 */
#include "lostcard/dialer.h"

#include "lostcard/modem_channel.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

struct Speed {
  const char* lineSettings;
  int bitsPerSecond;
};

// An entry's place is its menu number minus one, so this order must match kSpeedMenu.
constexpr Speed kSpeeds[] = {
    {"300,N,8,1", 300}, {"1200,N,8,1", 1200}, {"2400,N,8,1", 2400}, {"9600,N,8,1", 9600}};

// The menu texts stand as the program has always shown them, "Buad" included.
constexpr FrameText kSpeedMenu[] = {
    {11, 34, "1-  300 Baud"},
    {13, 34, "2- 1200 Buad"},
    {15, 34, "3- 2400 Baud"},
    {17, 34, "4- 9600 Baud"},
};

void drawSpeedMenu(Kit& kit) {
  kit.use(Role::kNormal);
  kit.use(Role::kNotice);
  drawFrame(kit, 9, 26, 28, 20, kSpeedMenu);
  kit.use(Role::kNormal);
}

// The line speed of a port description such as "COM2:2400,N,8,1".
int bitsPerSecondOf(const std::string& portSpec) {
  for (const Speed& speed : kSpeeds) {
    // Skips the five characters of the port name: "COM2:2400,N,8,1" leaves "2400,N,8,1", which
    // gives 2400. A description shorter than five characters would make substr throw.
    if (portSpec.substr(5) == speed.lineSettings) return speed.bitsPerSecond;
  }
  return 9600;
}

}  // namespace

DialerSettings setUpDialer(App& app) {
  Kit& kit = app.kit;
  DialerSettings dialer;
  kit.use(Role::kNormal);
  kit.clearScreen();
  drawBanner(kit, 30, "  AutoDialer Setup  ");
  for (dialer.dialMode.clear(); dialer.dialMode.empty();) {
    kit.moveCursor(5, 23);
    const std::string answer = kit.readLine("[T]one or [R]otary dial telephone: ");
    // Stored as P because the letter goes straight into the command: a rotary line is dialled with
    // ATDP.
    if (answer == "r" || answer == "R") dialer.dialMode = "P";
    if (answer == "t" || answer == "T") dialer.dialMode = "T";
  }
  for (dialer.portName.clear(); dialer.portName.empty();) {
    kit.moveCursor(7, 25);
    // The exact comparisons refuse fractions: 1.5 equals neither 1 nor 2, so the question is asked
    // again.
    const float port = numericValue(kit.readLine("Is your modem Com[1] or Com[2]: "));
    if (port == 1) dialer.portName = "COM1:";
    if (port == 2) dialer.portName = "COM2:";
  }
  const Speed* chosen = nullptr;
  while (chosen == nullptr) {
    drawSpeedMenu(kit);
    kit.moveCursor(22, 29);
    const float number = numericValue(kit.readLine("Enter Baud Rate [1 - 4]: "));
    for (int i = 1; i <= 4; ++i) {
      if (number == static_cast<float>(i)) chosen = &kSpeeds[i - 1];
    }
  }
  dialer.portSpec = dialer.portName + chosen->lineSettings;
  return dialer;
}

void dialCard(App& app, const DialerSettings& dialer, const CardRecord& card) {
  Kit& kit = app.kit;
  const FrameText dialing[] = {{17, 4, "Dialing: "},
                               {17, kRightAfter, card.name},
                               {17, kRightAfter, " "},
                               {17, kRightAfter, card.phone}};
  kit.use(Role::kNotice);
  drawWideBox(kit, 16, dialing);
  kit.use(Role::kNormal);

  const std::unique_ptr<ModemChannel> modem =
      ModemChannel::open(app.choice(), app.clock, app.devices.serialPortFor(dialer.portName),
                         bitsPerSecondOf(dialer.portSpec));
  // The comma makes the modem pause before dialling; the semicolon sends it back to command mode
  // after dialling, which leaves the line to the handset.
  modem->send("ATD" + dialer.dialMode + "," + card.phone + ";\r");

  // The port must stay open during the call, because close() drops DTR.
  askEnter(kit, {20, 23, " Press ENTER when call is finished "});
  modem->close();
}

}  // namespace talveron
