/*
 * Puts a DeviceError into words: a constant table decides which codes have a recovery message, and
 * the other functions build their text from the error's fields or a file name.
 */
#include "recovery/messages.h"

#include <array>
#include <cstring>

namespace talveron {
namespace {

struct CodeMessage {
  int code;
  RecoveryMessage message;
};

constexpr std::string_view kDeviceNotReady = "DEVICE NOT READY. FIX AND PRESS ENTER.";
constexpr std::string_view kBadDisk = "BAD DISK. REPLACE AND PRESS ENTER.";
constexpr std::string_view kDiskFullText = "DISK FULL. REPLACE AND PRESS ENTER.";

// The count must match the entries: one too small does not compile, and one too large adds an
// entry with code 0, so recoveryMessage(0) would return an empty message instead of nothing.
constexpr std::array<CodeMessage, 10> kMessages = {{
    {kDeviceTimeout, {kDeviceNotReady, false}},
    {kDeviceFault, {kDeviceNotReady, false}},
    {kOutOfPaper, {kDeviceNotReady, false}},
    {kFileNotFound, {"FILE NOT FOUND. NEW FILE NAME", true}},
    {kDeviceIoError, {kBadDisk, false}},
    {kDiskFull, {kDiskFullText, false}},
    {kBadFileName, {"BAD FILE NAME. NEW FILE NAME", true}},
    {kTooManyFiles, {kDiskFullText, false}},
    {kPermissionDenied, {"DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", false}},
    {kDiskNotReady, {"DISK NOT READY. FIX AND PRESS ENTER.", false}},
}};

}  // namespace

std::optional<RecoveryMessage> recoveryMessage(int code) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  return std::nullopt;
}

// The first source that has something to say wins: the given reason, then the system's text, then
// a sentence made here. A printer open that failed with an errno therefore shows the system's
// text, and the timeout sentence needs systemError 0.
std::string failureReason(const DeviceError& error) {
  if (!error.reason.empty()) return error.reason;
  if (error.systemError != 0) return std::strerror(error.systemError);
  if (error.code == kDeviceTimeout) return "the device did not answer";
  return "the " + error.operation + " of " + error.target + " failed";
}

std::string fileInUseMessage(std::string_view file) {
  return std::string(file) +
         " IS IN USE BY ANOTHER PROGRAM. PRESS ENTER TO TRY AGAIN, ESCAPE TO GO BACK.";
}

std::string fatalReport(const DeviceError& error) {
  // The target (a file name, a device, a print command) comes from outside, and so may the
  // system's text (its locale's messages): standard error escapes both as it writes the report.
  std::string report = "talveron: cannot " + error.operation + " " + error.target;
  // Either part can be missing: systemError 0 drops the text and code 0 drops the number. The
  // reason is not part of the report.
  if (error.systemError != 0) report.append(": ").append(std::strerror(error.systemError));
  if (error.code != 0) report += " (error code " + std::to_string(error.code) + ")";
  return report;
}

}  // namespace talveron
