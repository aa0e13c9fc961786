#include "terminal/key_sequences.h"

namespace talveron {
namespace {

struct CommonSequence {
  const char* bytes;
  Key key;
};

constexpr Key scan(keys::Scan code) {
  return Key::scan(code);
}

constexpr Key function(int number) {
  return Key::scan(static_cast<uint8_t>(keys::kF1 + number - 1));
}

// The keypad in application mode: each key is the character printed on it. Descriptions name
// some of these sequences as other keys (xterm's ka1, kc1, kb2, ... as Home, End and the keypad
// centre, its kpADD and the like as keys of their own): the characters win over those.
const CommonSequence kKeypadSequences[] = {
    {"\x1bOp", Key::character('0')}, {"\x1bOq", Key::character('1')},
    {"\x1bOr", Key::character('2')}, {"\x1bOs", Key::character('3')},
    {"\x1bOt", Key::character('4')}, {"\x1bOu", Key::character('5')},
    {"\x1bOv", Key::character('6')}, {"\x1bOw", Key::character('7')},
    {"\x1bOx", Key::character('8')}, {"\x1bOy", Key::character('9')},
    {"\x1bOn", Key::character('.')}, {"\x1bOk", Key::character('+')},
    {"\x1bOm", Key::character('-')}, {"\x1bOj", Key::character('*')},
    {"\x1bOo", Key::character('/')}, {"\x1bOl", Key::character(',')},  // the VT220's comma
    {"\x1bOX", Key::character('=')},                                   // xterm's keypad =
    {"\x1bOM", keys::kEnter},
};

const CommonSequence kCommonSequences[] = {
    // xterm's Ctrl+Left, Ctrl+Right and Ctrl+End
    {"\x1b[1;5D", scan(keys::kCtrlLeft)},
    {"\x1b[1;5C", scan(keys::kCtrlRight)},
    {"\x1b[1;5F", scan(keys::kCtrlEnd)},
    // the editing keys in normal and application mode
    {"\x1b[A", scan(keys::kUp)},
    {"\x1bOA", scan(keys::kUp)},
    {"\x1b[B", scan(keys::kDown)},
    {"\x1bOB", scan(keys::kDown)},
    {"\x1b[D", scan(keys::kLeft)},
    {"\x1bOD", scan(keys::kLeft)},
    {"\x1b[C", scan(keys::kRight)},
    {"\x1bOC", scan(keys::kRight)},
    {"\x1b[H", scan(keys::kHome)},
    {"\x1bOH", scan(keys::kHome)},
    {"\x1b[1~", scan(keys::kHome)},
    {"\x1b[7~", scan(keys::kHome)},
    {"\x1b[F", scan(keys::kEnd)},
    {"\x1bOF", scan(keys::kEnd)},
    {"\x1b[4~", scan(keys::kEnd)},
    {"\x1b[8~", scan(keys::kEnd)},
    {"\x1b[2~", scan(keys::kInsert)},
    {"\x1b[3~", scan(keys::kDelete)},
    {"\x1b[5~", scan(keys::kPageUp)},
    {"\x1b[6~", scan(keys::kPageDown)},
    // the function keys
    {"\x1bOP", function(1)},
    {"\x1bOQ", function(2)},
    {"\x1bOR", function(3)},
    {"\x1bOS", function(4)},
    {"\x1b[11~", function(1)},
    {"\x1b[12~", function(2)},
    {"\x1b[13~", function(3)},
    {"\x1b[14~", function(4)},
    {"\x1b[15~", function(5)},
    {"\x1b[17~", function(6)},
    {"\x1b[18~", function(7)},
    {"\x1b[19~", function(8)},
    {"\x1b[20~", function(9)},
    {"\x1b[21~", function(10)},
    // rxvt's Ctrl+Left, Ctrl+Right and Ctrl+End
    {"\x1b[5D", scan(keys::kCtrlLeft)},
    {"\x1bOd", scan(keys::kCtrlLeft)},
    {"\x1b[5C", scan(keys::kCtrlRight)},
    {"\x1bOc", scan(keys::kCtrlRight)},
    {"\x1b[8^", scan(keys::kCtrlEnd)},
};

}  // namespace

bool isFreeSequence(const KeySequences& sequences, const std::string& bytes) {
  // The sequences that `bytes` starts sort from `bytes` on; the ones that start it are its starts.
  const auto after = sequences.lower_bound(bytes);
  if (after != sequences.end() && after->first.compare(0, bytes.size(), bytes) == 0) return false;
  for (size_t length = 1; length < bytes.size(); ++length) {
    if (sequences.count(bytes.substr(0, length)) != 0) return false;
  }
  return true;
}

KeySequences withCommonSequences(KeySequences terminal) {
  for (const CommonSequence& keypad : kKeypadSequences) {
    if (const auto found = terminal.find(keypad.bytes); found != terminal.end()) {
      found->second = keypad.key;
    } else if (isFreeSequence(terminal, keypad.bytes)) {
      terminal.emplace(keypad.bytes, keypad.key);
    }
  }
  for (const CommonSequence& common : kCommonSequences) {
    if (isFreeSequence(terminal, common.bytes)) terminal.emplace(common.bytes, common.key);
  }
  return terminal;
}

}  // namespace talveron
