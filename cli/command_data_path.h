// What a data path given on the command line names on the disk.
#pragma once

#include <string>
#include <string_view>

#include "io/os.h"

namespace talveron {

// A data path given on the command line (--data, seal, unseal): a PATH that names an existing
// directory may leave out its closing "/"; an empty one is the current directory. The commands
// need an existing directory and refuse anything else before a file is touched; the screens
// take the path as if typed, so a wrong one meets the messages a typed one meets.
struct CommandDataPath {
  std::string path;     // the data path to use: as given, with the "/" added where it names an
                        // existing directory without one
  std::string refusal;  // why a command cannot use it (a line for standard error); empty when it
                        // names an existing directory
};
CommandDataPath commandDataPath(Os& os, std::string_view given);

}  // namespace talveron
