// The modem on a serial port, as channel 3: raw output at the chosen speed, no parity, 8 data
// bits, 1 stop bit. Opening raises DTR and RTS and waits up to 10 s for the modem's DSR; every
// character waits up to 1 s for CTS and DSR; closing lowers DTR and RTS. A device without
// modem-status lines counts them as present. A time-out is "DEVICE NOT READY", and the step that
// timed out (the open, or the rest of the line) is tried again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "clock/clock.h"
#include "io/channel.h"
#include "io/menu_choice.h"
#include "io/os.h"

namespace talveron {

class ModemChannel final : public Channel {
 public:
  // Every step on it is a step of `choice`.
  static std::unique_ptr<ModemChannel> open(MenuChoice& choice, Clock& clock,
                                            const std::string& device, int bitsPerSecond);
  ~ModemChannel() override;

  // Sends the characters one by one, each after CTS and DSR are up.
  void send(std::string_view characters);
  void close() override;

 private:
  ModemChannel(MenuChoice& choice, Clock& clock, std::string device, int fd);
  // True when all of `lines` are raised, or the device has no modem lines.
  bool linesUp(int lines);
  // Waits up to `milliseconds` for the lines; false on time-out.
  bool waitForLines(int lines, int milliseconds);

  MenuChoice& choice_;
  Os& os_;
  Clock& clock_;
  std::string device_;
  int fd_;
};

}  // namespace talveron
