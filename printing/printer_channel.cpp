#include "printing/printer_channel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "io/trusted_path.h"
#include "recovery/device_error.h"

namespace talveron {
namespace {

[[noreturn]] void failPrinter(std::string_view operation, const std::string& target,
                              int error = errno) {
  throw systemFailure(DeviceKind::kPrinter, operation, target, error);
}

// A device is opened and written without blocking (a serial line could wait for its carrier for
// ever): a write that finds it busy waits in poll(), which a signal that ends the program ends.
// The device is the one the trust rule let the program use, opened in the directory that was
// checked.
int openDevice(Os& os, const ResolvedFile& device) {
  const int fd = os.openAt(device.directory.at(), device.name,
                           O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd < 0) failPrinter("open", device.path);
  return fd;
}

// A printout file is opened like the data files: never a FIFO that would block or hand the
// printout to whoever reads it, never a link or a file another user planted. Its failures are
// those of a printer that cannot be opened.
template <class Step>
auto asPrinterError(const std::string& target, Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const DeviceError& error) {
    DeviceError printer = systemFailure(DeviceKind::kPrinter, "open", target, error.systemError);
    printer.reason = error.reason;
    throw printer;
  }
}

}  // namespace

PrinterChannel::PrinterChannel(MenuChoice& choice, std::string target, Kind kind)
    : choice_(choice), os_(choice.os()), target_(std::move(target)), kind_(kind) {}

std::unique_ptr<PrinterChannel> PrinterChannel::open(MenuChoice& choice,
                                                     const std::string& target) {
  if (!target.empty() && target[0] == '|') {
    return std::unique_ptr<PrinterChannel>(
        new PrinterChannel(choice, target.substr(1), Kind::kCommand));
  }
  return choice.run(target, [&](const std::string& name) {
    Os& os = choice.os();
    const ResolvedFile resolved =
        asPrinterError(name, [&] { return resolveTrusted(os, name, Purpose::kWriting); });
    const bool device = resolved.exists && S_ISCHR(resolved.status.st_mode);
    // A missing device under /dev is a printer that is not there, never a file to create.
    if (!resolved.exists && name.rfind("/dev/", 0) == 0) failPrinter("open", name, ENOENT);
    const int fd = device ? openDevice(os, resolved) : asPrinterError(name, [&] {
      return openResolved(os, resolved, O_WRONLY | O_CREAT | O_APPEND, 0600);
    });
    std::unique_ptr<PrinterChannel> channel(
        new PrinterChannel(choice, target, device ? Kind::kDevice : Kind::kFile));
    channel->fd_ = fd;
    if (device) channel->printRaw();
    return channel;
  });
}

PrinterChannel::~PrinterChannel() {
  if (fd_ < 0) return;
  restoreModes();
  os_.close(fd_);
}

void PrinterChannel::printRaw() {
  struct termios modes {};
  if (os_.terminalModes(fd_, &modes) < 0) return;  // not a terminal: nothing to switch off
  struct termios raw = modes;
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (os_.setTerminalModes(fd_, raw) < 0) {
    const int error = errno;
    os_.close(fd_);
    fd_ = -1;
    failPrinter("set up", target_, error);
  }
  savedModes_ = modes;
}

// After the printout has gone out (the modes are set once the output has drained).
void PrinterChannel::restoreModes() {
  if (!savedModes_) return;
  os_.setTerminalModes(fd_, *savedModes_);
  savedModes_.reset();
}

void PrinterChannel::put(uint8_t character) {
  pending_ += static_cast<char>(character);
  ++column_;
}

void PrinterChannel::lineEnd() {
  pending_ += "\r\n";
  column_ = 1;
  send();
}

void PrinterChannel::send() {
  if (kind_ == Kind::kCommand) {
    printout_ += pending_;
    pending_.clear();
    return;
  }
  size_t sent = 0;
  choice_.run(target_, [&](const std::string&) {
    while (sent < pending_.size()) {
      const ssize_t n = os_.write(fd_, pending_.data() + sent, pending_.size() - sent);
      if (n < 0 && errno == EAGAIN && os_.waitWritable(fd_) >= 0) continue;
      if (n < 0) failPrinter("write", target_);
      sent += static_cast<size_t>(n);
    }
  });
  pending_.clear();
}

void PrinterChannel::close() {
  if (!pending_.empty()) send();
  if (kind_ == Kind::kCommand) {
    choice_.run(target_, [&](const std::string&) {
      std::string complaint;
      const int status = os_.runWithInput(target_, printout_, &complaint);
      if (status < 0) failPrinter("run", target_);
      if (status != 0) {
        if (complaint.empty()) {
          complaint = "the print command ended with status " + std::to_string(status);
        }
        throw DeviceError{kDeviceFault, "print with", target_, 0, complaint};
      }
    });
    printout_.clear();
    return;
  }
  if (fd_ >= 0) {
    restoreModes();
    os_.close(fd_);
    fd_ = -1;
  }
}

}  // namespace talveron
