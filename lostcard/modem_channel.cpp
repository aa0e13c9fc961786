/*
 * Drives a modem on a serial port: open, send, close. open and send work inside MenuChoice::run
 * and report trouble by throwing a DeviceError out of the step, which is written so that it can be
 * run again. The descriptor is non-blocking and waits are polled against a deadline on the Clock,
 * so a silent modem ends in a time-out, not a hang.
 */
#include "lostcard/modem_channel.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "recovery/device_error.h"

namespace talveron {
namespace {

constexpr int kDsrWaitMs = 10000;
constexpr int kCharacterWaitMs = 1000;
constexpr int kLinePollMs = 10;

// Takes the cause from errno, so call it straight after the failed operation.
[[noreturn]] void failModem(std::string_view operation, const std::string& device) {
  DeviceError error = systemFailure(DeviceKind::kModem, operation, device, errno);
  // Serial ports belong to the dialout group on Debian.
  if (error.systemError == EACCES) error.reason = device + ": permission denied (dialout group?)";
  throw error;
}

[[noreturn]] void timeOut(std::string_view operation, const std::string& device) {
  // The 0 is the system error: no system call failed here.
  throw DeviceError{kDeviceTimeout, std::string(operation), device, 0,
                    "the modem did not answer (DSR or CTS not raised)"};
}

}  // namespace

ModemChannel::ModemChannel(MenuChoice& choice, Clock& clock, std::string device, int fd)
    : choice_(choice), os_(choice.os()), clock_(clock), device_(std::move(device)), fd_(fd) {}

std::unique_ptr<ModemChannel> ModemChannel::open(MenuChoice& choice, Clock& clock,
                                                 const std::string& device, int bitsPerSecond) {
  return choice.run(device, [&](const std::string& name) {
    Os& os = choice.os();
    const int fd = os.open(name, O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) failModem("open", name);
    // Owned from here on, so a failure in the steps below lowers the lines and closes the
    // descriptor before another try opens the port again.
    std::unique_ptr<ModemChannel> modem(new ModemChannel(choice, clock, device, fd));
    if (os.configureSerial(fd, bitsPerSecond) < 0) failModem("set up", name);
    os.setModemLines(fd, TIOCM_DTR | TIOCM_RTS, LineLevel::kRaised);
    if (!modem->waitForLines(TIOCM_DSR, kDsrWaitMs)) timeOut("open", name);
    return modem;
  });
}

ModemChannel::~ModemChannel() {
  close();
}

bool ModemChannel::linesUp(int lines) {
  int status = 0;
  // ENOTTY or EINVAL means a device without modem lines, which counts as ready. Another error
  // counts as lines down, and waitForLines goes on polling until its deadline.
  if (os_.modemLines(fd_, &status) < 0) return errno == ENOTTY || errno == EINVAL;
  return (status & lines) == lines;
}

bool ModemChannel::waitForLines(int lines, int milliseconds) {
  const int64_t deadline = clock_.monotonicMs() + milliseconds;
  while (!linesUp(lines)) {
    if (clock_.monotonicMs() >= deadline) return false;
    clock_.sleepMs(kLinePollMs);
  }
  return true;
}

void ModemChannel::send(std::string_view characters) {
  // Kept outside the step so that a repeat resumes: if "ATDT" times out on its last T, sent is 3
  // and "ATD" does not go out twice.
  size_t sent = 0;
  choice_.run(device_, [&](const std::string&) {
    while (sent < characters.size()) {
      if (!waitForLines(TIOCM_CTS | TIOCM_DSR, kCharacterWaitMs)) timeOut("write to", device_);
      const int64_t deadline = clock_.monotonicMs() + kCharacterWaitMs;
      for (;;) {
        const ssize_t n = os_.write(fd_, characters.data() + sent, 1);
        if (n == 1) break;
        // EAGAIN means the output buffer is full, which is worth waiting out until the deadline.
        if (n < 0 && errno != EAGAIN) failModem("write to", device_);
        if (clock_.monotonicMs() >= deadline) timeOut("write to", device_);
        clock_.sleepMs(kLinePollMs);
      }
      ++sent;
    }
  });
}

void ModemChannel::close() {
  // Lets the destructor run after an explicit close() without touching the descriptor again.
  if (fd_ < 0) return;
  // Lowering DTR is what releases the modem and ends the call.
  os_.setModemLines(fd_, TIOCM_DTR | TIOCM_RTS, LineLevel::kLowered);
  os_.close(fd_);
  fd_ = -1;
}

}  // namespace talveron
