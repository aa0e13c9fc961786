// Types arbitrary key sequences into the kit's typed entries (readLine, readLineRefusing,
// readText, readNumber) at any start position and viewport, and checks them against the line editor
// driven directly with the same keys: the same lines come back, the same keys ring the bell, Ctrl+C
// ends the program at the same key, and the cursor never leaves the screen. A masked entry never
// shows a typed character.
//
// Input layout: a header of six bytes, then the keys.
//   0: bits 0-2 the first entry (readLine, readText, readText with "? ", readNumber,
//      readLineRefusing; from 5 on, modulo 5); bit 3 masked echo; bit 4 each following entry is
//      the next kind in that order instead of the same one
//   1, 2: the viewport's top and bottom rows
//   3: the start row, inside the viewport or row 25
//   4: the start column
//   5: the prompt's length
// Keys: any byte but 0 is that one-character key; 0 and a byte below 128 is a key without a
// character from the table below, 0 and a byte from 128 on is that raw scan code; a 0 at the end
// is the lone character 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/keys.h"
#include "screen/kit.h"
#include "screen/line_editor.h"
#include "screen/program_exit.h"
#include "tests/support/scripted_terminal.h"
#include "text/number_parse.h"

namespace {

using talveron::Echo;
using talveron::FakeClock;
using talveron::Key;
using talveron::Kit;
using talveron::LineEditor;
using talveron::ScreenModel;
using talveron::ScriptedTerminal;
using talveron::ScriptExhausted;
namespace keys = talveron::keys;

constexpr keys::Scan kScans[] = {
    keys::kLeft,   keys::kRight,    keys::kHome,      keys::kEnd,     keys::kInsert,
    keys::kDelete, keys::kCtrlLeft, keys::kCtrlRight, keys::kCtrlEnd, keys::kUp,
    keys::kDown,   keys::kPageUp,   keys::kPageDown,  keys::kF1,      keys::kF10,
};
constexpr size_t kHeaderSize = 6;
constexpr char kPromptCharacter = '>';
constexpr char kBreakText[] = "*Break*";
// What readLineRefusing is asked to keep out: the double quote and one ordinary letter.
constexpr std::string_view kRefused = "\"Q";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

enum class Entry { kLine, kText, kTextWithMark, kNumber, kLineRefusing };
constexpr size_t kEntryKinds = 5;

struct Setup {
  Entry first = Entry::kLine;
  Echo echo = Echo::kPlain;
  bool rotate = false;
  int top = 1;
  int bottom = 24;
  int row = 1;
  int column = 1;
  std::string prompt;
  std::vector<Key> keys;
};

Setup decode(const uint8_t* data, size_t size) {
  Setup setup;
  uint8_t header[kHeaderSize] = {};
  for (size_t i = 0; i < kHeaderSize && i < size; ++i) header[i] = data[i];
  setup.first = static_cast<Entry>((header[0] & 7) % kEntryKinds);
  setup.echo = header[0] & 8 ? Echo::kMasked : Echo::kPlain;
  setup.rotate = header[0] & 16;
  setup.top = 1 + header[1] % talveron::kRows;
  setup.bottom = setup.top + header[2] % (talveron::kRows - setup.top + 1);
  const int rows = setup.bottom - setup.top + 1;
  const int pick = header[3] % (rows + 1);
  setup.row = pick == rows ? talveron::kRows : setup.top + pick;
  setup.column = 1 + header[4] % talveron::kColumns;
  setup.prompt.assign(header[5] % 170, kPromptCharacter);

  for (size_t i = kHeaderSize; i < size; ++i) {
    const uint8_t byte = data[i];
    if (byte != 0) {
      setup.keys.push_back(Key::character(static_cast<char>(byte)));
    } else if (i + 1 == size) {
      setup.keys.push_back(Key::character('\0'));
    } else {
      const uint8_t code = data[++i];
      const auto scan =
          code < 128 ? kScans[code % std::size(kScans)] : static_cast<keys::Scan>(code);
      setup.keys.push_back(Key::scan(scan));
    }
  }
  return setup;
}

Entry entryAt(const Setup& setup, size_t index) {
  if (!setup.rotate) return setup.first;
  return static_cast<Entry>((static_cast<size_t>(setup.first) + index) % kEntryKinds);
}

// What each editing key must have done to the line, whatever came before it.
void checkKeyEffect(Key key, LineEditor::Outcome outcome, const std::string& before,
                    size_t positionBefore, const LineEditor& editor) {
  const std::string& text = editor.text();
  const size_t position = editor.position();
  if (outcome != LineEditor::Outcome::kEdited) {
    require(text == before && position == positionBefore, "a refused key changed the line");
    return;
  }
  if (key.isScan()) {
    switch (key.scanCode()) {
      case keys::kHome:
        require(position == 0 && text == before, "Home did not go to the start");
        break;
      case keys::kEnd:
        require(position == text.size() && text == before, "End did not go to the end");
        break;
      case keys::kCtrlEnd:
        require(text == before.substr(0, positionBefore) && position == positionBefore,
                "Ctrl+End did not erase to the end");
        break;
      case keys::kDelete:
        require(position == positionBefore &&
                    (positionBefore == before.size() ? text == before
                                                     : text.size() + 1 == before.size()),
                "Del did not delete the character under the cursor");
        break;
      default:
        break;
    }
    return;
  }
  switch (key.asCharacter()) {
    case '\b':
      require(positionBefore == 0
                  ? text == before && position == 0
                  : text.size() + 1 == before.size() && position + 1 == positionBefore,
              "Backspace did not delete the character on the left");
      break;
    case '\x1b':
      require(text.empty() && position == 0 && !editor.inserting(),
              "ESCAPE did not erase the entry");
      break;
    case '\t':
      require(position % 8 == 0 && position > positionBefore &&
                  text.size() - before.size() == position - positionBefore &&
                  text.substr(positionBefore, position - positionBefore) ==
                      std::string(position - positionBefore, ' '),
              "Tab did not insert spaces up to a multiple of 8");
      break;
    default:
      require(position == positionBefore + 1 && text[positionBefore] == key.asCharacter(),
              "a typed character is not at the cursor");
      break;
  }
}

// What the entries should give, worked out with the line editor alone.
struct Expected {
  std::vector<std::string> lines;  // readLine's and readText's results
  std::vector<float> numbers;      // readNumber's results
  std::vector<Entry> entries;      // the kind of every completed entry, in order
  bool breaks = false;             // Ctrl+C ends the run (otherwise the keys run out)
  size_t keysLeft = 0;             // the keys after the Ctrl+C, never read
  int bells = 0;
};

Expected expect(const Setup& setup) {
  Expected expected;
  LineEditor editor;
  const auto startEntry = [&] {
    editor = LineEditor{};
    if (entryAt(setup, expected.entries.size()) == Entry::kLineRefusing) editor.refuse(kRefused);
  };
  startEntry();
  for (size_t i = 0; i < setup.keys.size(); ++i) {
    const Key key = setup.keys[i];
    const std::string before = editor.text();
    const size_t positionBefore = editor.position();
    // Ctrl+C never reaches the entry: the kit's wait for a key takes it first and stops.
    if (key == keys::kCtrlC) {
      expected.breaks = true;
      expected.keysLeft = setup.keys.size() - i - 1;
      return expected;
    }
    const LineEditor::Outcome outcome = editor.apply(key);
    require(editor.position() <= editor.text().size(), "edit position beyond the line");
    require(editor.text().size() <= LineEditor::kMaxLength, "line longer than 255 characters");
    checkKeyEffect(key, outcome, before, positionBefore, editor);
    if (outcome == LineEditor::Outcome::kBell) ++expected.bells;
    if (outcome != LineEditor::Outcome::kEnter) continue;
    const Entry entry = entryAt(setup, expected.entries.size());
    const std::string line = editor.text();
    if (entry == Entry::kLine || entry == Entry::kLineRefusing) {
      if (entry == Entry::kLineRefusing) {
        require(line.find_first_of(kRefused) == std::string::npos,
                "a refused character was typed into the line");
      }
      expected.lines.push_back(line);
    } else if (entry == Entry::kNumber) {
      const talveron::NumberEntry number = talveron::parseNumberEntry(line);
      if (number.verdict != talveron::ValueVerdict::kAccepted) {  // asked again
        startEntry();
        continue;
      }
      expected.numbers.push_back(number.value);
    } else {
      const std::optional<std::string_view> text = talveron::textEntryValue(line);
      if (!text) {  // asked again
        startEntry();
        continue;
      }
      expected.lines.emplace_back(*text);
    }
    expected.entries.push_back(entry);
    startEntry();
  }
  return expected;
}

bool maskedCellAllowed(uint8_t c) {
  if (c == ' ' || c == '*' || c == kPromptCharacter) return true;
  for (const char b : std::string_view(kBreakText)) {
    if (c == static_cast<uint8_t>(b)) return true;
  }
  return false;
}

// Checks the screen every time the kit paints it, which it does before each key it waits for.
class CheckingTerminal : public ScriptedTerminal {
 public:
  bool maskedOnly = false;

  void present(const ScreenModel& screen, const talveron::HardwareCursor& cursor) override {
    require(screen.row() >= 1 && screen.row() <= talveron::kRows, "cursor row off the screen");
    require(screen.column() >= 1 && screen.column() <= talveron::kColumns + 1,
            "cursor column off the screen");
    if (maskedOnly) {
      for (int r = 1; r <= talveron::kRows; ++r) {
        for (int c = 1; c <= talveron::kColumns; ++c) {
          require(maskedCellAllowed(screen.cell(r, c).character),
                  "a masked entry shows a typed character");
        }
      }
    }
    ScriptedTerminal::present(screen, cursor);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Setup setup = decode(data, size);
  const Expected expected = expect(setup);

  CheckingTerminal terminal;
  for (const Key key : setup.keys) terminal.addKeys({key});
  terminal.maskedOnly = setup.echo == Echo::kMasked && setup.first == Entry::kLine && !setup.rotate;
  FakeClock clock;
  Kit kit(terminal, clock);
  kit.setTextViewport(setup.top, setup.bottom);
  kit.moveCursor(setup.row, setup.column);

  std::vector<std::string> lines;
  std::vector<float> numbers;
  size_t completed = 0;
  bool broke = false;
  try {
    for (;; ++completed) {
      switch (entryAt(setup, completed)) {
        case Entry::kLine: {
          std::string line = kit.readLine(setup.prompt, setup.echo);
          require(line.size() <= LineEditor::kMaxLength, "readLine gave more than 255 characters");
          lines.push_back(std::move(line));
          break;
        }
        case Entry::kText:
          lines.push_back(kit.readText(setup.prompt, Kit::QuestionMark::kWithout, setup.echo));
          break;
        case Entry::kTextWithMark:
          lines.push_back(kit.readText(setup.prompt, Kit::QuestionMark::kWith, setup.echo));
          break;
        case Entry::kNumber:
          numbers.push_back(kit.readNumber(setup.prompt));
          break;
        case Entry::kLineRefusing:
          lines.push_back(kit.readLineRefusing(setup.prompt, kRefused));
          break;
      }
      require(kit.screen().column() == 1, "a completed entry leaves the cursor off column 1");
    }
  } catch (const ScriptExhausted&) {
  } catch (const talveron::ProgramExit& exit) {
    require(exit.status == 130, "Ctrl+C ends with a status other than 130");
    broke = true;
  }

  require(broke == expected.breaks, "Ctrl+C handled differently from the line editor");
  require(completed == expected.entries.size(), "a different number of entries completed");
  require(lines == expected.lines, "an entry gave a different text from the line editor's");
  require(numbers == expected.numbers, "a number entry gave a different value");
  require(terminal.beeps() == expected.bells, "the bell rang for different keys");
  require(terminal.keysLeft() == expected.keysLeft, "keys were read past the end of the entries");
  return 0;
}
