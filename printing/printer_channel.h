// A printer as an output channel: text written with the kit's operations, 80 columns to a line,
// CR LF line ends. Each line goes to the device as one step under the recovery, so after
// "DEVICE NOT READY" the printout goes on from the line that failed, none lost and none doubled.
//
// Where a printer goes is set per machine: a character device is written raw (on a terminal
// device, a serial printer or a pseudo-terminal, with its output processing off for the printout,
// so that no CR LF becomes CR CR LF; its modes are put back afterwards), a regular file (or
// a path that does not exist yet, outside /dev) receives each printout appended, and "|command"
// runs the command once per printout with the printout on its standard input.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "io/channel.h"
#include "io/menu_choice.h"
#include "io/os.h"
#include "screen/text_writer.h"

namespace talveron {

// The text channel of a report: the screen ("SCRN:") or a printer.
class ReportChannel : public Channel, public TextTarget {};

class PrinterChannel final : public ReportChannel {
 public:
  // Opens the printer mapped to `target` (a device path, a file path or "|command").
  // Every step on it is a step of `choice`.
  static std::unique_ptr<PrinterChannel> open(MenuChoice& choice, const std::string& target);
  ~PrinterChannel() override;

  int column() const override { return column_; }
  int width() const override { return 80; }
  void put(uint8_t character) override;
  void lineEnd() override;
  void close() override;

 private:
  enum class Kind { kDevice, kFile, kCommand };
  PrinterChannel(MenuChoice& choice, std::string target, Kind kind);
  void send();  // writes the pending bytes to the device, as one step
  // A terminal device's output processing off for the printout, and its own modes back.
  void printRaw();
  void restoreModes();

  MenuChoice& choice_;
  Os& os_;
  std::string target_;
  Kind kind_;
  int fd_ = -1;
  std::optional<struct termios> savedModes_;  // a terminal device's own modes
  int column_ = 1;
  std::string pending_;   // the line being written, not yet sent
  std::string printout_;  // a command's whole printout, given to it on close
};

}  // namespace talveron
