// One error value for every failed file or device step: the code the recovery knows it by, made
// from the system's error for the kind of device the step worked on, and what the fatal report
// names when the recovery does not know it.
#pragma once

#include <string>
#include <string_view>

namespace talveron {

// What kind of device a step worked on; printers and modems map system errors differently.
enum class DeviceKind { kFile, kPrinter, kModem };

struct DeviceError {
  int code = 0;           // the DeviceErrorCode; 0 when the recovery does not handle it
  std::string operation;  // "open", "write", "rename", ...
  std::string target;     // the file or device
  int systemError = 0;    // errno, 0 when the failure was not a system call's
  std::string reason;     // why, in words, where no system error says it (a print command's)
};

// Codes the recovery meets with a message.
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
// Another program holds the lock on the file's directory; the program's own code, met with its
// own message.
inline constexpr int kFileInUse = 1001;

// The code for a failed system call on a disk file (0: not a code the recovery handles).
int fileErrorCode(int systemError);

// The error value for a failed system call; errno is the system error.
DeviceError systemFailure(DeviceKind kind, std::string_view operation, std::string_view target,
                          int systemError);

}  // namespace talveron
