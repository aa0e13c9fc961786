#include "terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
// curses defines border() as a macro, which would swallow ScreenModel::border().
#undef border

#include "screen/keys.h"
#include "screen/program_exit.h"
#include "terminal/colour_looks.h"
#include "terminal/glyphs.h"
#include "terminal/key_codes.h"
#include "terminal/key_decoder.h"
#include "terminal/key_sequences.h"
#include "terminal/signals.h"

namespace talveron {
namespace {

constexpr char kCtrlZ = 26;

// Bracketed paste: the terminal marks pasted text, so that a paste is told from typing. A
// terminal without it ignores the request.
constexpr char kPasteMarksOn[] = "\x1b[?2004h";
constexpr char kPasteMarksOff[] = "\x1b[?2004l";

constexpr char kTooSmallNotice[] = "Please make the window at least 80 columns by 25 rows.";

// Wake-ups that found stdin readable but gave no key; this many in a row means the terminal is
// at end of input (it went away without a hangup signal).
constexpr int kEmptyWakeupsForHangup = 8;

// How a code page 437 byte is put on the terminal: a character and the attributes it needs
// (the alternate character set for line drawing in locales without Unicode).
struct Glyph {
  wchar_t character = L'?';
  attr_t attributes = A_NORMAL;
};

std::array<Glyph, 256> buildGlyphs(bool unicode) {
  std::array<Glyph, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    const ShownGlyph shown = shownGlyph(static_cast<uint8_t>(b), unicode);
    Glyph& glyph = glyphs[static_cast<size_t>(b)];
    if (shown.lineDrawing != 0) {
      const chtype line = NCURSES_ACS(shown.lineDrawing);
      glyph.character = static_cast<wchar_t>(line & A_CHARTEXT);
      glyph.attributes = static_cast<attr_t>(line & A_ATTRIBUTES);
    } else {
      glyph.character = static_cast<wchar_t>(shown.character);
    }
  }
  return glyphs;
}

// The curses form of a colour look.
struct Look {
  short pair = 0;
  attr_t attributes = A_NORMAL;
  bool hidden = false;
};

Look cursesLook(const ColourLook& look) {
  attr_t attributes = A_NORMAL;
  if (look.bold) attributes |= A_BOLD;
  if (look.dim) attributes |= A_DIM;
  if (look.reverse) attributes |= A_REVERSE;
  return {look.pair, attributes, look.hidden};
}

// tigetstr() answers (char*)-1 for a capability that is not a string one.
bool isString(const char* capability) {
  return capability != nullptr &&
         capability != reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
}

// The key code ncurses gave the key a terminfo capability names, or -1.
int codeOfCapability(const char* capability) {
  const char* sequence = tigetstr(capability);
  if (!isString(sequence)) return -1;
  const int code = key_defined(sequence);
  return code > 0 ? code : -1;
}

// Every sequence ncurses knows from the terminal's description, with its key, read from its key
// table; then ncurses forgets them all, so that it hands every byte over as it comes and the
// decoder alone puts keys together. The codes past KEY_MAX are the terminfo's extended keys,
// handed out one after the other.
KeySequences takeTerminalSequences() {
  const ModifiedKeyCodes modified{codeOfCapability("kLFT5"), codeOfCapability("kRIT5"),
                                  codeOfCapability("kEND5")};
  constexpr int kExtendedGap = 64;  // this many unbound codes in a row end the extended keys
  KeySequences sequences;
  std::vector<int> codes;
  for (int code = KEY_MIN, lastBound = KEY_MAX; code <= KEY_MAX || code - lastBound <= kExtendedGap;
       ++code) {
    for (int n = 0;; ++n) {
      char* bound = keybound(code, n);
      if (bound == nullptr) break;
      sequences.emplace(bound, keyOfCode(code, modified));
      std::free(bound);
      if (n == 0) codes.push_back(code);
      if (code > KEY_MAX) lastBound = code;
    }
  }
  for (const int code : codes) keyok(code, FALSE);
  return sequences;
}

// How the locale's typed bytes from 128 on are read.
InputCharset inputCharset(bool utf8) {
  InputCharset charset;
  charset.utf8 = utf8;
  if (!utf8) {
    for (int byte = 128; byte < 256; ++byte) {
      const wint_t character = btowc(byte);
      if (character != WEOF) charset.highBytes[static_cast<size_t>(byte - 128)] = character;
    }
  }
  return charset;
}

}  // namespace

struct NcursesTerminal::State {
  SCREEN* screen = nullptr;
  int ttyFd = -1;  // the controlling terminal, whatever standard input and output are
  FILE* tty = nullptr;
  struct termios originalModes {};
  bool haveOriginalModes = false;
  ColourMode colours = ColourMode::kNone;
  std::array<Glyph, 256> glyphs{};
  std::optional<KeyDecoder> decoder;
  int emptyWakeups = 0;

  // What the program last asked to show; kept so that a resize can repaint it at once.
  std::array<Cell, kRows * kColumns> wanted{};
  uint8_t wantedBorder = 0;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = false;

  // What stdscr holds, so that only changed cells are touched and ncurses sends only those.
  std::array<Cell, kRows * kColumns> painted{};
  uint8_t paintedBorder = 0;
  bool paintedValid = false;
  int paintedLines = -1;
  int paintedColumns = -1;
  bool showingNotice = false;
  int cursorShown = -1;  // as last given to curs_set; -1 before the first call

  // How a colour combination is drawn. Pair 0 is left to the terminal's own colours, which
  // ncurses returns to after every update: that return is then the short "default colours"
  // sequence rather than a full colour change.
  Look lookOf(int foreground, int background) const {
    return cursesLook(colourLookOf(colours, foreground, background));
  }

  void setUpColours() {
    if (!coloursWanted(std::getenv("NO_COLOR"))) return;
    if (!has_colors() || start_color() == ERR) return;
    use_default_colors();
    colours = colourModeFor(COLORS, COLOR_PAIRS);
    for (const ColourPair& pair : colourPairsFor(colours)) {
      init_pair(pair.pair, pair.foreground, pair.background);
    }
  }

  void putCell(int y, int x, const Cell& cell) {
    const int fg = cell.foreground & 15;
    const int bg = cell.background & 7;
    const Look look = lookOf(fg, bg);
    const Glyph& glyph = glyphs[look.hidden ? ' ' : cell.character];
    const wchar_t text[2] = {glyph.character, L'\0'};
    cchar_t shown;
    setcchar(&shown, text, glyph.attributes | look.attributes, look.pair, nullptr);
    // The bottom-right cell of the terminal reports ERR because the cursor cannot move past it;
    // the cell is stored and painted all the same.
    mvwadd_wch(stdscr, y, x, &shown);
  }

  void paintMargin(int lines, int columns) {
    if (lines <= kRows && columns <= kColumns) return;
    // Borders can be bright; on a background only the dim form exists.
    const int bg = wantedBorder & 7;
    const wchar_t space[2] = {L' ', L'\0'};
    const Look look = lookOf(kWhite, bg);
    cchar_t blank;
    setcchar(&blank, space, look.attributes, look.pair, nullptr);
    if (columns > kColumns) {
      for (int y = 0; y < kRows; ++y) mvwhline_set(stdscr, y, kColumns, &blank, columns - kColumns);
    }
    for (int y = kRows; y < lines; ++y) mvwhline_set(stdscr, y, 0, &blank, columns);
  }

  // The notice, broken between words to fit a narrow window.
  static void showNotice(int columns) {
    const std::string_view notice = kTooSmallNotice;
    int y = 0;
    int x = 0;
    size_t start = 0;
    while (start < notice.size()) {
      const size_t end = std::min(notice.find(' ', start), notice.size());
      const int length = static_cast<int>(end - start);
      if (x > 0 && x + 1 + length > columns) {
        ++y;
        x = 0;
      }
      if (x > 0) ++x;
      mvwaddnstr(stdscr, y, x, notice.data() + start, length);
      x += length;
      start = end + 1;
    }
  }

  // What a decoded key is to the program: Ctrl+Z suspends it as in any terminal program and is
  // never a key of its own; nothing acts behind the notice of a window too small, so keys are
  // dropped there with the bell, as is a character code page 437 lacks (no key).
  std::optional<Key> take(std::optional<Key> key) {
    if (key == Key::character(kCtrlZ)) {
      suspend();
      return std::nullopt;
    }
    if (key && !showingNotice) return key;
    ::beep();
    return std::nullopt;
  }

  // Pasted text marked from now on, and no longer. Written straight to the terminal, where
  // nothing of ncurses waits to be sent: before the first update or after endwin.
  void markPastes() const { sendRaw(kPasteMarksOn); }
  void stopMarkingPastes() const { sendRaw(kPasteMarksOff); }
  void sendRaw(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t written = ::write(ttyFd, bytes.data(), bytes.size());
  }

  // Gives the terminal back and stops the job; after `fg` everything is painted again.
  void suspend() {
    endwin();
    stopMarkingPastes();
    if (haveOriginalModes) tcsetattr(ttyFd, TCSADRAIN, &originalModes);
    struct sigaction stop {
    }, previous{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &previous);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
    // Resumed: the terminal's modes, contents and cursor may be anything now.
    reset_prog_mode();
    markPastes();
    paintedValid = false;
    paintedLines = -1;
    cursorShown = -1;
    clearok(curscr, TRUE);
    paint();
  }

  void showCursor(bool visible) {
    if (static_cast<int>(visible) == cursorShown) return;
    curs_set(visible ? 1 : 0);
    cursorShown = visible ? 1 : 0;
  }

  void paint() {
    int lines = 0;
    int columns = 0;
    getmaxyx(stdscr, lines, columns);
    if (lines != paintedLines || columns != paintedColumns) {
      // The terminal may have kept, moved or dropped what it showed: send every cell again.
      paintedLines = lines;
      paintedColumns = columns;
      paintedValid = false;
      showingNotice = false;
      clearok(curscr, TRUE);
    }
    if (lines < kRows || columns < kColumns) {
      if (!showingNotice) {
        // The whole window in one colour, whatever the terminal's own background.
        const Look look = lookOf(kWhite, kBlue);
        wbkgdset(stdscr, static_cast<chtype>(COLOR_PAIR(look.pair)) | look.attributes | ' ');
        werase(stdscr);
        wattr_set(stdscr, look.attributes, look.pair, nullptr);
        showNotice(columns);
        wattr_set(stdscr, A_NORMAL, 0, nullptr);
        wbkgdset(stdscr, ' ');
        showingNotice = true;
      }
      showCursor(false);
      wrefresh(stdscr);
      return;
    }
    if (!paintedValid || wantedBorder != paintedBorder) paintMargin(lines, columns);
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        const size_t i = static_cast<size_t>(y * kColumns + x);
        if (paintedValid && painted[i] == wanted[i]) continue;
        putCell(y, x, wanted[i]);
        painted[i] = wanted[i];
      }
    }
    paintedBorder = wantedBorder;
    paintedValid = true;
    // Past the end of a row (column 81) the cursor is shown on the row's last cell. Hidden or
    // not, the hardware cursor is put where the program waits: screen readers follow it.
    wmove(stdscr, std::clamp(cursorRow, 1, kRows) - 1, std::clamp(cursorColumn, 1, kColumns) - 1);
    showCursor(cursorVisible);
    wrefresh(stdscr);
  }
};

NcursesTerminal::NcursesTerminal(Clock& clock) : clock_(clock), state_(std::make_unique<State>()) {
  State& s = *state_;
  // The screen and the keys are the controlling terminal's, so standard input and output may
  // be redirected.
  s.ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s.ttyFd < 0 || (s.tty = fdopen(s.ttyFd, "r+")) == nullptr) {
    if (s.ttyFd >= 0) ::close(s.ttyFd);
    throw FatalError{"talveron: no terminal to run in: it needs a controlling terminal (/dev/tty)"};
  }
  if (tcgetattr(s.ttyFd, &s.originalModes) == 0) {
    s.haveOriginalModes = true;
    rememberTerminalModes(s.ttyFd, s.originalModes);
  }
  const char* term = std::getenv("TERM");
  const std::string termName = term != nullptr ? term : "";
  s.screen = newterm(nullptr, s.tty, s.tty);
  if (s.screen == nullptr) {
    std::fclose(s.tty);
    throw FatalError{"talveron: cannot use this terminal (TERM=" + termName + ")"};
  }
  // A terminal that cannot put the cursor anywhere (TERM=dumb) cannot show a screen.
  const char* moveCursor = tigetstr(const_cast<char*>("cup"));
  if (moveCursor == nullptr || moveCursor == reinterpret_cast<char*>(-1)) {  // NOLINT
    endwin();
    delscreen(s.screen);
    if (s.haveOriginalModes) tcsetattr(s.ttyFd, TCSADRAIN, &s.originalModes);
    std::fclose(s.tty);
    throw FatalError{"talveron: this terminal cannot move the cursor (TERM=" + termName +
                     "); it needs a full-screen terminal"};
  }
  raw();  // Ctrl+C arrives as character 3; termination signals come from outside only
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);  // readKey does its own waiting, on stdin and the signal pipe
  set_escdelay(0);        // and the decoder its own escape delay: ncurses is to hold no byte back
  s.markPastes();
  s.setUpColours();
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  s.glyphs = buildGlyphs(utf8);
  s.decoder.emplace(withCommonSequences(takeTerminalSequences()), inputCharset(utf8));
}

NcursesTerminal::~NcursesTerminal() {
  State& s = *state_;
  if (!isendwin()) {
    curs_set(1);
    endwin();
    s.stopMarkingPastes();
  }
  delscreen(s.screen);
  if (s.haveOriginalModes) tcsetattr(s.ttyFd, TCSADRAIN, &s.originalModes);
  std::fclose(s.tty);
}

void NcursesTerminal::present(const ScreenModel& screen, const HardwareCursor& cursor) {
  State& s = *state_;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      s.wanted[static_cast<size_t>((row - 1) * kColumns + column - 1)] = screen.cell(row, column);
    }
  }
  s.wantedBorder = screen.border();
  s.cursorRow = cursor.row;
  s.cursorColumn = cursor.column;
  s.cursorVisible = cursor.visible;
  s.paint();
}

std::optional<Key> NcursesTerminal::readKey() {
  State& s = *state_;
  // SIGWINCH stays blocked while input is looked at and is let in only inside ppoll, so a
  // resize that comes between the look and the wait still wakes the wait.
  sigset_t winch;
  sigset_t outside;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &winch, &outside);
  KeyDecoder& decoder = *s.decoder;
  std::optional<Key> key;
  for (;;) {
    if (pendingTerminationSignal() != 0) break;
    decoder.expire(clock_.monotonicMs());
    if (const std::optional<DecodedKey> decoded = decoder.next()) {
      key = s.take(decoded->key);
      if (key) break;
      continue;
    }
    // ncurses may hold input it has read already, which poll() cannot see: ask it first.
    const int value = wgetch(stdscr);
    if (value != ERR) {
      s.emptyWakeups = 0;
      if (value == KEY_RESIZE) {
        s.paint();
      } else if (value >= 0 && value < 256) {
        decoder.feed(static_cast<uint8_t>(value), clock_.monotonicMs());
      }
      continue;
    }
    // Wait for input or a signal, and while a key sequence waits for its rest, no longer than
    // its escape delay.
    struct timespec wait {};
    const std::optional<int64_t> deadline = decoder.deadline();
    if (deadline) {
      const int64_t remaining = std::max<int64_t>(*deadline - clock_.monotonicMs(), 0);
      wait.tv_sec = static_cast<time_t>(remaining / 1000);
      wait.tv_nsec = static_cast<long>(remaining % 1000 * 1000000);
    }
    struct pollfd fds[2] = {{s.ttyFd, POLLIN, 0}, {terminationSignalFd(), POLLIN, 0}};
    const int ready = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, deadline ? &wait : nullptr, &outside);
    if (ready <= 0) continue;  // a signal (EINTR) or the escape delay ran out: the loop checks
    const bool gone =
        (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
        ((fds[0].revents & POLLIN) != 0 && ++s.emptyWakeups >= kEmptyWakeupsForHangup);
    if (gone) {
      // The terminal is gone: end the program as a hangup would.
      s.emptyWakeups = 0;
      raise(SIGHUP);
    }
  }
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  return key;
}

void NcursesTerminal::beep() {
  ::beep();
}

int NcursesTerminal::pendingSignal() {
  return pendingTerminationSignal();
}

}  // namespace talveron
