// Maps a typed PC-style path onto the host: backslashes become "/", and a leading drive letter
// with its colon stands for the current directory ("A:" alone is the current directory,
// "C:\CARDS\" is CARDS/ under it). A leading "~/" stands for the home directory ($HOME). Any
// other text is a host path, used as typed.
#pragma once

#include <string>
#include <string_view>

#include "io/os.h"

namespace talveron {

// `home` is the home directory; when it is empty a leading "~/" is kept as typed.
std::string hostPath(std::string_view typed, std::string_view home);

// The same with the home directory from $HOME.
std::string hostPath(std::string_view typed);

// The host name of a file of the data directory: the data path followed directly by the name.
inline std::string dataFileName(std::string_view dataPath, std::string_view name) {
  return hostPath(std::string(dataPath) + std::string(name));
}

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
