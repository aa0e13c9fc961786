// Where the printers and serial ports go on this machine, read once at start.
#pragma once

#include <array>
#include <string>

namespace talveron {

struct DeviceSettings {
  std::array<std::string, 3> printers{"/dev/lp0", "/dev/lp1", "/dev/lp2"};
  std::array<std::string, 2> serialPorts{"/dev/ttyS0", "/dev/ttyS1"};

  // TALVERON_LPT1..3 and TALVERON_COM1..2 override the defaults.
  static DeviceSettings fromEnvironment();

  // Where "LPT1:" to "LPT3:" and "COM1:" or "COM2:" go.
  const std::string& printerFor(const std::string& device) const {
    return printers[static_cast<size_t>(device[3] - '1')];
  }
  const std::string& serialPortFor(const std::string& port) const {
    return serialPorts[static_cast<size_t>(port[3] - '1')];
  }
};

}  // namespace talveron
