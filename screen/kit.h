// The screen kit: the console operations every screen is drawn with, on top of the screen model
// and a terminal backend. The text operations here act on the screen; the same free functions of
// text_writer.h act on output channels.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "clock/clock.h"
#include "screen/colors.h"
#include "screen/keys.h"
#include "screen/line_editor.h"
#include "screen/screen_model.h"
#include "screen/secret_text.h"
#include "screen/terminal.h"
#include "text/number_format.h"
#include "text/number_parse.h"

namespace talveron {

// Frame characters of code page 437.
inline constexpr uint8_t kTopLeft = 201;
inline constexpr uint8_t kTopRight = 187;
inline constexpr uint8_t kBottomLeft = 200;
inline constexpr uint8_t kBottomRight = 188;
inline constexpr uint8_t kBar = 205;
inline constexpr uint8_t kSide = 186;

// How a typed entry is echoed: as typed, or as one "*" per character (passwords).
enum class Echo { kPlain, kMasked };

// How a typed entry becomes its value.
enum class EntryRules {
  kTextValue,  // the text rules of readText: leading blanks skipped, quotes removed
  kWholeLine,  // the line as typed, blanks, quotes and commas included
};

class Kit {
 public:
  Kit(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {}

  ScreenModel& screen() { return screen_; }
  const ScreenModel& screen() const { return screen_; }

  // Colours and layout: the colours of a role (with its border rule), or raw numbers.
  void use(Role role);
  void setColors(int foreground, int background) { screen_.setColors(foreground, background); }
  void setColors(int foreground, int background, int border);
  void clearScreen() { screen_.clear(); }
  void setTextViewport(int top, int bottom) { screen_.setViewport(top, bottom); }
  void moveCursor(int row, int column) { screen_.moveCursor(row, column); }

  // Text on the screen.
  void writeText(std::string_view text) { talveron::writeText(screen_, text); }
  void writeLine(std::string_view text = {}) { talveron::writeLine(screen_, text); }
  void writeNumber(float value) { talveron::writeNumber(screen_, value); }
  void padTo(int column) { talveron::padTo(screen_, column); }
  void writeSpaces(int count) { talveron::writeSpaces(screen_, count); }
  void writeCharacter(uint8_t character) {
    writeText(std::string(1, static_cast<char>(character)));
  }
  // One edge of a frame at (row, column): a corner, `bars` double bars, a corner, a line end.
  void drawFrameLine(int row, int column, uint8_t left, int bars, uint8_t right);

  // Keyboard.
  Key waitKey();        // the next key, however long it takes (never spins); pasted text is dropped
  void waitForEnter();  // drops keys until ENTER
  // Drops keys until an ordinary key with one of the accepted characters comes, and returns it.
  Key waitForKeyIn(std::string_view accepted);

  // Typed entries.
  std::string readLine(std::string_view prompt, Echo echo = Echo::kPlain);
  // A typed line in which the given characters cannot be typed (each sounds the bell).
  std::string readLineRefusing(std::string_view prompt, std::string_view refused);
  // Whether "? " follows the prompt of a typed value.
  enum class QuestionMark { kWithout, kWith };
  // What ESCAPE on an empty entry does: nothing more than ESCAPE on any entry (it erases), or it
  // ends the entry as the user going back.
  enum class EmptyEscape { kErases, kGoesBack };
  // The readers of typed values: each writes the prompt, reads an entry and says "Redo from
  // start" (after "Overflow" for a number too large) until the entry reads by its rules.
  std::string readText(std::string_view prompt, QuestionMark mark = QuestionMark::kWithout,
                       Echo echo = Echo::kPlain);
  float readNumber(std::string_view prompt, QuestionMark mark = QuestionMark::kWithout);
  // A password or passphrase, typed into a masked entry and kept only in `secret`: the entry's
  // own buffer is wiped when it ends and no other copy is made. False when the user went back.
  bool readSecret(std::string_view prompt, EntryRules rules, SecretText& secret,
                  EmptyEscape escape = EmptyEscape::kErases);
  // A passphrase, typed into a masked entry as the UTF-8 bytes of the characters the keyboard
  // sends, whatever they are (one "*" each, up to SecretText::kCapacity bytes; pasted text too);
  // Backspace takes back a whole character. Kept only in `secret`. False when the user went back
  // with ESCAPE on an empty entry.
  bool readPassphrase(std::string_view prompt, SecretText& secret);
  // A reply read by the text rules of readText, where ESCAPE on an empty entry gives nothing
  // instead: the user goes back. The cursor then stays where the entry began.
  std::optional<std::string> readReply(std::string_view prompt, QuestionMark mark);

  // A row of text in the given colours laid over the screen without moving the cursor (see
  // ScreenModel::layOver), and the screen under it put back.
  void showOverRow(int row, std::string_view text, Role role);
  void liftOverRow() { screen_.liftOver(); }

  // Where the hardware cursor waits for the answer to a one-key prompt just drawn: it stays
  // there for as long as nothing is written and the cursor does not move. The screen's own
  // cursor does not move.
  void answerAt(int row, int column);

  // Bell, clock, pauses and repaints.
  void beep() { terminal_.beep(); }
  std::string clockText();
  void pause(int milliseconds);
  // Called during long work: repaints at most about 30 times a second and notices signals.
  void tick();
  void present();

 private:
  // Reads the edited line after the prompt has been written; the cursor ends on column 1 of the
  // row below the entry.
  std::string editLine(Echo echo, std::string_view refused = {});
  // The same into the editor's line; with EmptyEscape::kGoesBack, ESCAPE on an empty entry ends
  // it with false and the cursor where the entry began.
  bool editEntry(LineEditor& editor, Echo echo, EmptyEscape escape);
  // The one loop of the readers of typed values: the prompt (and "? "), an entry, and
  // `accept(text, refusal)` until it takes the text; a refused entry is followed by the refusal's
  // word, if any, and "Redo from start". False when the user went back at an empty entry.
  template <class Accept>
  bool askUntilAccepted(std::string_view prompt, QuestionMark mark, Echo echo, EmptyEscape escape,
                        Accept&& accept);
  void showEntry(int& startRow, int startColumn, const std::string& shown, size_t previousLength,
                 size_t position);
  // Applies one key to a passphrase being typed; false when it was refused.
  bool typePassphraseKey(Key key, SecretText& secret);
  // The next key, pasted characters included (an entry types them).
  Key waitKeyOrPaste();
  void checkSignal();
  // "*Break*" at the cursor, and the end of the program with status 130.
  [[noreturn]] void breakOff();

  Terminal& terminal_;
  Clock& clock_;
  ScreenModel screen_;
  bool cursorVisible_ = false;
  bool takesAnyCharacter_ = false;  // a character code page 437 lacks is typed, not refused
  struct Answer {
    int row;
    int column;
    uint64_t screenVersion;  // the screen as the prompt left it
    int cursorRow;
    int cursorColumn;
  };
  std::optional<Answer> answer_;
  int64_t lastPresent_ = 0;
};

}  // namespace talveron
