/*
 * Draws text into a screen model, hands that model to the terminal, and reads keys and typed
 * entries back. Drawn text reaches the terminal through `present`, which `waitKeyOrPaste` calls
 * before it waits, so a prompt needs no repaint by its caller. Keys all come in through
 * `waitKeyOrPaste`, where signals and Ctrl+C leave as exceptions. Above it, `editEntry` runs one
 * line of typing, `askUntilAccepted` repeats that until a reader's lambda takes the text, and
 * `readPassphrase` has a loop of its own. An entry starts where the cursor stands, so its prompt
 * must be written first.
 */
#include "screen/kit.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cstdio>

#include "screen/line_editor.h"
#include "screen/program_exit.h"
#include "screen/secret_text.h"
#include "text/cp437.h"

namespace talveron {
namespace {

constexpr int kRepaintIntervalMs = 33;  // about 30 repaints a second during long work

}  // namespace

void Kit::setColors(int foreground, int background, int border) {
  screen_.setColors(foreground, background);
  screen_.setBorder(border);
}

void Kit::use(Role role) {
  const RoleColors& colors = colorsOf(role);
  screen_.setColors(colors.foreground, colors.background);
  if (colors.border != kKeepBorder) screen_.setBorder(colors.border);
}

void Kit::drawFrameLine(int row, int column, uint8_t left, int bars, uint8_t right) {
  moveCursor(row, column);
  std::string edge(static_cast<size_t>(bars) + 2, static_cast<char>(kBar));
  edge.front() = static_cast<char>(left);
  edge.back() = static_cast<char>(right);
  writeLine(edge);
}

// The answer is not cleared later: once the screen's version or cursor differs from what is stored
// here, `present` falls back to the screen's own cursor.
void Kit::answerAt(int row, int column) {
  answer_ = Answer{row, column, screen_.version(), screen_.row(), screen_.column()};
}

void Kit::present() {
  HardwareCursor cursor{screen_.row(), screen_.column(), cursorVisible_};
  if (answer_ && answer_->screenVersion == screen_.version() &&
      answer_->cursorRow == screen_.row() && answer_->cursorColumn == screen_.column()) {
    cursor.row = answer_->row;
    cursor.column = answer_->column;
  }
  terminal_.present(screen_, cursor);
  lastPresent_ = clock_.monotonicMs();
}

void Kit::checkSignal() {
  if (const int signal = terminal_.pendingSignal()) throw TerminationRequest{signal};
}

void Kit::tick() {
  checkSignal();
  if (clock_.monotonicMs() - lastPresent_ >= kRepaintIntervalMs) present();
}

void Kit::pause(int milliseconds) {
  present();
  clock_.sleepMs(milliseconds);
  checkSignal();
}

Key Kit::waitKey() {
  // A paste answers no prompt: only an entry takes it.
  for (;;) {
    const Key key = waitKeyOrPaste();
    if (!key.isPasted()) return key;
  }
}

Key Kit::waitKeyOrPaste() {
  checkSignal();
  present();
  for (;;) {
    // An empty result means no key yet and goes round again. Signals are checked before the key is
    // looked at, so a pending signal wins over a key just read.
    const std::optional<Key> key = terminal_.readKey();
    checkSignal();
    // Ctrl+C ends the program wherever it waits for a key; it is never a key of its own.
    if (key == keys::kCtrlC) breakOff();
    // A character code page 437 lacks can be stored nowhere but in a passphrase.
    if (key && key->isForeign() && !takesAnyCharacter_) {
      beep();
      continue;
    }
    if (key) return *key;
  }
}

void Kit::waitForEnter() {
  while (waitKey() != keys::kEnter) {
  }
}

Key Kit::waitForKeyIn(std::string_view accepted) {
  for (;;) {
    const Key key = waitKey();
    if (key.isOneOf(accepted)) return key;
  }
}

void Kit::breakOff() {
  writeUnfitted(screen_, "*Break*");
  cursorVisible_ = false;
  present();
  throw ProgramExit{130};
}

std::string Kit::clockText() {
  const TimeOfDay t = clock_.timeOfDay();
  // Half a second or more rounds up, in whole seconds so that the carry reaches minutes and hours:
  // 13:05:09.620 is 47109 + 1, or 13:05:10. 23:59:59.500 gives 86400, which the remainder turns
  // into 00:00:00.
  int total = t.hours * 3600 + t.minutes * 60 + t.seconds + (t.milliseconds >= 500 ? 1 : 0);
  total %= 24 * 3600;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return text;
}

// Redraws the entry from its start, blanks what a longer text left behind, and puts the cursor at
// the edit position. Each scroll moves the entry up a row, so `startRow` is changed and the caller
// must keep it for the next redraw.
void Kit::showEntry(int& startRow, int startColumn, const std::string& shown, size_t previousLength,
                    size_t position) {
  const int top = screen_.viewportTop();
  const int bottom = screen_.viewportBottom();
  screen_.moveCursor(std::max(startRow, 1), startColumn);
  const uint64_t scrollsBefore = screen_.scrolls();
  for (const char c : shown) screen_.put(static_cast<uint8_t>(c));
  for (size_t i = shown.size(); i < previousLength; ++i) screen_.put(' ');
  startRow -= static_cast<int>(screen_.scrolls() - scrollsBefore);
  // The edit position, counted from column 1 of the entry's first row.
  const int offset = startColumn - 1 + static_cast<int>(position);
  int row = startRow + offset / kColumns;
  // A text that just fills the bottom row has not scrolled yet, but its edit position is already a
  // row lower. From column 2 of row 24, the bottom, 79 characters give offset 80 and row 25; the
  // line end scrolls, and `startRow` and `row` become 23 and 24. An entry outside the viewport
  // does not move with it and is left alone.
  while (row > bottom && startRow >= top && startRow <= bottom) {
    screen_.moveCursor(bottom, 1);
    screen_.lineEnd();
    --startRow;
    --row;
  }
  screen_.moveCursor(std::clamp(row, 1, kRows), offset % kColumns + 1);
}

std::string Kit::editLine(Echo echo, std::string_view refused) {
  LineEditor editor;
  editor.refuse(refused);
  editEntry(editor, echo, EmptyEscape::kErases);
  return editor.text();
}

bool Kit::editEntry(LineEditor& editor, Echo echo, EmptyEscape escape) {
  int startRow = screen_.row();
  const int startColumn = screen_.column();
  size_t shownLength = 0;
  cursorVisible_ = true;
  // Settles the cursor before the first key: an entry starting in column 81, just past a full row,
  // has offset 80 and moves to column 1 of the next row.
  showEntry(startRow, startColumn, "", 0, 0);
  for (;;) {
    const Key key = waitKeyOrPaste();
    // Tested before the editor sees the key, which it would take as an erase. With text in the
    // line ESCAPE still erases, and a second one goes back.
    if (escape == EmptyEscape::kGoesBack && key == keys::kEscape && editor.text().empty()) {
      cursorVisible_ = false;
      return false;
    }
    const LineEditor::Outcome outcome = editor.apply(key);
    if (outcome == LineEditor::Outcome::kEnter) break;
    if (outcome == LineEditor::Outcome::kBell) {
      beep();
      continue;
    }
    const std::string& text = editor.text();
    const std::string shown = echo == Echo::kMasked ? std::string(text.size(), '*') : text;
    showEntry(startRow, startColumn, shown, shownLength, editor.position());
    shownLength = shown.size();
  }
  // ENTER: the cursor goes to column 1 of the row below the entry. An entry that ends in
  // column 80 leaves the cursor past the end, so the line end moves down one row only.
  const int end = startColumn - 1 + static_cast<int>(editor.text().size());
  // Counted from the end of the text, since ENTER may come with the cursor inside it. From column
  // 71, ten characters give 80 and the cursor goes to column 81 of the same row; eleven give 81,
  // column 2 of the next row. Without `end > 0`, an empty entry in column 1 would end a row too
  // high.
  if (end > 0 && end % kColumns == 0) {
    screen_.moveCursor(std::clamp(startRow + end / kColumns - 1, 1, kRows), kColumns + 1);
  } else {
    screen_.moveCursor(std::clamp(startRow + end / kColumns, 1, kRows), end % kColumns + 1);
  }
  screen_.lineEnd();
  cursorVisible_ = false;
  return true;
}

std::string Kit::readLine(std::string_view prompt, Echo echo) {
  writeUnfitted(screen_, prompt);
  return editLine(echo);
}

std::string Kit::readLineRefusing(std::string_view prompt, std::string_view refused) {
  writeUnfitted(screen_, prompt);
  return editLine(Echo::kPlain, refused);
}

template <class Accept>
bool Kit::askUntilAccepted(std::string_view prompt, QuestionMark mark, Echo echo,
                           EmptyEscape escape, Accept&& accept) {
  for (;;) {
    writeUnfitted(screen_, prompt);
    if (mark == QuestionMark::kWith) writeUnfitted(screen_, "? ");
    LineEditor editor;
    if (!editEntry(editor, echo, escape)) return false;
    std::string_view refusal;
    // The text lives in this round's editor, so `accept` must copy what it keeps. What it assigns
    // to `refusal` must outlive the call, as a string literal does.
    if (accept(editor.text(), refusal)) return true;
    // `editEntry` has already ended the row, so this leaves a blank one: an entry refused on row
    // 10 gets its message on row 12.
    screen_.lineEnd();
    if (!refusal.empty()) writeLine(refusal);
    writeLine("Redo from start");
  }
}

std::string Kit::readText(std::string_view prompt, QuestionMark mark, Echo echo) {
  std::string value;
  askUntilAccepted(prompt, mark, echo, EmptyEscape::kErases,
                   [&](const std::string& text, std::string_view&) {
                     const std::optional<std::string_view> read = textEntryValue(text);
                     if (read) value = *read;
                     return read.has_value();
                   });
  return value;
}

bool Kit::typePassphraseKey(Key key, SecretText& secret) {
  if (key == keys::kBackspace || key == Key::character('\x7f')) {
    if (secret.empty()) return false;
    secret.dropLastCharacter();
    return true;
  }
  // A key typed as a character: the character itself, as the keyboard sent it.
  const bool text = key.isForeign() || key.isLiteral() || key.isPasted() ||
                    (key.isCharacter() && static_cast<uint8_t>(key.asCharacter()) >= 32 &&
                     key.asCharacter() != '\x7f');
  if (!text) return false;
  // The character the keyboard sent comes first; without one, the code page byte is turned into
  // its glyph's character.
  const char32_t character =
      key.typed() != 0 ? key.typed() : glyphOf(static_cast<uint8_t>(key.asCharacter()));
  std::string bytes;
  appendUtf8(bytes, character);
  const bool fits = secret.append(bytes);
  // `explicit_bzero` is not optimized away, as a `memset` just before the string's end could be.
  explicit_bzero(bytes.data(), bytes.size());
  return fits;
}

bool Kit::readPassphrase(std::string_view prompt, SecretText& secret) {
  writeUnfitted(screen_, prompt);
  const int row = screen_.row();
  const int column = screen_.column();
  // As many stars as there is room for on the row; the cursor stays on it.
  const size_t room = static_cast<size_t>(kColumns - column);
  secret.wipe();
  size_t characters = 0;
  size_t shown = 0;
  cursorVisible_ = true;
  takesAnyCharacter_ = true;
  // Resets both flags on each way out, exceptions included; otherwise a later entry could be
  // handed characters the code page lacks.
  struct Restore {
    Kit& kit;
    ~Restore() {
      kit.takesAnyCharacter_ = false;
      kit.cursorVisible_ = false;
    }
  } restore{*this};
  for (;;) {
    screen_.moveCursor(row, column + static_cast<int>(std::min(characters, room)));
    const Key key = waitKeyOrPaste();
    if (key == keys::kEnter) break;
    if (key == keys::kEscape && secret.empty()) return false;
    const size_t before = secret.view().size();
    if (!typePassphraseKey(key, secret)) {
      beep();
      continue;
    }
    // The byte count gives only the direction: é adds two bytes but one star, and Backspace takes
    // back both bytes and one star.
    characters = secret.view().size() > before ? characters + 1 : characters - 1;
    const size_t stars = std::min(characters, room);
    screen_.moveCursor(row, column);
    for (size_t i = 0; i < std::max(stars, shown); ++i) screen_.put(i < stars ? '*' : ' ');
    shown = stars;
  }
  screen_.moveCursor(row, column + static_cast<int>(std::min(characters, room)));
  screen_.lineEnd();
  return true;
}

std::optional<std::string> Kit::readReply(std::string_view prompt, QuestionMark mark) {
  std::string value;
  // ENTER alone is an accepted empty text and returns an empty string, so callers can tell it from
  // going back, which returns nothing.
  const bool typed = askUntilAccepted(prompt, mark, Echo::kPlain, EmptyEscape::kGoesBack,
                                      [&](const std::string& text, std::string_view&) {
                                        const std::optional<std::string_view> read =
                                            textEntryValue(text);
                                        if (read) value = *read;
                                        return read.has_value();
                                      });
  if (!typed) return std::nullopt;
  return value;
}

bool Kit::readSecret(std::string_view prompt, EntryRules rules, SecretText& secret,
                     EmptyEscape escape) {
  return askUntilAccepted(prompt, QuestionMark::kWithout, Echo::kMasked, escape,
                          [&](const std::string& text, std::string_view&) {
                            const std::optional<std::string_view> value =
                                rules == EntryRules::kTextValue ? textEntryValue(text)
                                                                : std::string_view(text);
                            if (value) secret.assign(*value);
                            return value.has_value();
                          });
}

void Kit::showOverRow(int row, std::string_view text, Role role) {
  const RoleColors& colors = colorsOf(role);
  ScreenModel::Row cells;
  for (size_t at = 0; at < cells.size(); ++at) {
    // Columns past the text become blanks in the role's colours; text longer than the row is cut
    // off.
    const uint8_t character = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    cells[at] = Cell{character, static_cast<uint8_t>(colors.foreground),
                     static_cast<uint8_t>(colors.background)};
  }
  screen_.layOver(row, cells);
}

float Kit::readNumber(std::string_view prompt, QuestionMark mark) {
  float value = 0;
  askUntilAccepted(prompt, mark, Echo::kPlain, EmptyEscape::kErases,
                   [&](const std::string& text, std::string_view& refusal) {
                     const NumberEntry entry = parseNumberEntry(text);
                     if (entry.verdict == ValueVerdict::kOverflow) refusal = "Overflow";
                     value = entry.value;
                     return entry.verdict == ValueVerdict::kAccepted;
                   });
  return value;
}

}  // namespace talveron
