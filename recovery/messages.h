// What the user is told of a failed step: the message each code the recovery handles is met
// with, the reason in a few words, and the report that ends the program for any other code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "recovery/device_error.h"

namespace talveron {

struct RecoveryMessage {
  std::string_view text;
  bool questionMark;  // the NEW FILE NAME messages are followed by "? "
};

// The message of a handled code, or nothing for a code that ends the program.
std::optional<RecoveryMessage> recoveryMessage(int code);

// Why a step failed, in a few words for the user: the reason given, or the system's text for
// the error.
std::string failureReason(const DeviceError& error);

// The message for a file whose directory another program holds locked (another TALVERON, or any
// program that may read the directory: the lock cannot tell).
std::string fileInUseMessage(std::string_view file);

// The report that ends the program for an error the recovery does not handle.
std::string fatalReport(const DeviceError& error);

}  // namespace talveron
