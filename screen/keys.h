// The key texts pollKey returns: one character for an ordinary key, character 0 and the PC scan
// code for a key without a character.
#pragma once

#include <string>
#include <string_view>

namespace talveron::keys {

inline const std::string kEnter = "\r";
inline const std::string kEscape = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kTab = "\t";
inline const std::string kCtrlC = "\x03";

// Scan codes of keys without a character.
enum Scan : unsigned char {
  kF1 = 59,
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlEnd = 117,
};

inline std::string extended(Scan scan) {
  return std::string{'\0', static_cast<char>(scan)};
}
inline bool isExtended(std::string_view key) {
  return key.size() == 2 && key[0] == '\0';
}

}  // namespace talveron::keys
