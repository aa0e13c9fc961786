// Maps a typed PC-style path onto the host: backslashes become "/", and a leading drive letter
// with its colon stands for the current directory ("A:" alone is the current directory,
// "C:\CARDS\" is CARDS/ under it). A leading "~/" stands for the home directory ($HOME). Any
// other text is a host path, used as typed.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace talveron {

// `home` is the home directory; when it is empty a leading "~/" is kept as typed.
std::string hostPath(std::string_view typed, std::string_view home);

// The same with the home directory from $HOME.
std::string hostPath(std::string_view typed);

// The card files of a data directory: the plain one, its encoded form and its sealed form.
inline constexpr std::array<std::string_view, 3> kCardFiles = {"MDX.DAT", "MDX.ENC", "MDX.AGE"};

// The host name of a file of the data directory: the data path followed directly by the name.
inline std::string dataFileName(std::string_view dataPath, std::string_view name) {
  return hostPath(std::string(dataPath) + std::string(name));
}

}  // namespace talveron
