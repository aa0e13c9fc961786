// What the lost-card report keeps between its steps: the holder's own details for the letters,
// and how the modem is dialled.
#pragma once

#include <string>

namespace talveron {

// Typed at the start of every lost-card report, stored as typed.
struct OwnerDetails {
  std::string ownerName;
  std::string ownerStreet;
  std::string ownerCity;
  std::string ownerStateZip;
  std::string reportDate;
};

struct DialerSettings {
  std::string dialMode;  // "T" tone, "P" pulse (rotary)
  std::string portName;  // "COM1:" or "COM2:"
  std::string portSpec;  // the port name and the line: "COM2:2400,N,8,1"
};

}  // namespace talveron
