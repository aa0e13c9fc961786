/*
 * Starts from the default device paths and lets environment variables replace them one by one.
 */
#include "io/device_settings.h"

#include <cstdlib>

namespace talveron {

DeviceSettings DeviceSettings::fromEnvironment() {
  DeviceSettings settings;
  const auto take = [](const char* name, std::string& value) {
    // A variable set to nothing counts as unset, so the default path stays.
    if (const char* set = std::getenv(name); set != nullptr && *set != '\0') value = set;
  };
  take("TALVERON_LPT1", settings.printers[0]);
  take("TALVERON_LPT2", settings.printers[1]);
  take("TALVERON_LPT3", settings.printers[2]);
  take("TALVERON_COM1", settings.serialPorts[0]);
  take("TALVERON_COM2", settings.serialPorts[1]);
  return settings;
}

}  // namespace talveron
