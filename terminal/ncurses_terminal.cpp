#include "terminal/ncurses_terminal.h"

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
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
// curses defines border() as a macro, which would swallow ScreenModel::border().
#undef border

#include "screen/cp437.h"
#include "screen/keys.h"
#include "screen/program_exit.h"
#include "terminal/colour_looks.h"
#include "terminal/glyphs.h"
#include "terminal/signals.h"

namespace talveron {
namespace {

constexpr char kTooSmallNotice[] = "Please make the window at least 80 columns by 25 rows.";

// Long enough to tell a lone ESCAPE from the start of an escape sequence sent in one burst.
constexpr int kEscapeDelayMs = 25;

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

// A key code no key is bound to yet, for binding a sequence the terminfo does not name.
int unusedKeyCode(std::initializer_list<int> taken) {
  for (int code = KEY_MAX + 1; code < KEY_MAX + 4096; ++code) {
    if (std::find(taken.begin(), taken.end(), code) != taken.end()) continue;
    char* bound = keybound(code, 0);
    if (bound == nullptr) return code;
    std::free(bound);
  }
  return -1;
}

bool isString(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

// The key code of a modified key: what the terminfo capability is bound to, with the xterm
// sequence bound to the same code when the terminal may send that instead. The codes of such
// extended keys are handed out when the terminal is set up and can differ between runs.
int modifiedKeyCode(const char* capability, const char* xtermSequence,
                    std::initializer_list<int> taken) {
  int code = 0;
  if (const char* sequence = tigetstr(capability); isString(sequence)) {
    code = std::max(key_defined(sequence), 0);
  }
  const int xtermCode = key_defined(xtermSequence);
  if (code == 0 && xtermCode > 0) return xtermCode;
  if (code == 0) code = unusedKeyCode(taken);
  if (code > 0 && xtermCode == 0) define_key(xtermSequence, code);
  return code;
}

}  // namespace

struct NcursesTerminal::State {
  SCREEN* screen = nullptr;
  struct termios originalModes {};
  bool haveOriginalModes = false;
  ColourMode colours = ColourMode::kNone;
  std::array<Glyph, 256> glyphs{};
  int ctrlLeft = -1;
  int ctrlRight = -1;
  int ctrlEnd = -1;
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
    if (!has_colors() || start_color() == ERR) return;
    use_default_colors();
    colours = colourModeFor(COLORS, COLOR_PAIRS);
    for (const ColourPair& pair : colourPairsFor(colours)) {
      init_pair(pair.pair, pair.foreground, pair.background);
    }
  }

  void setUpKeys() {
    ctrlLeft = modifiedKeyCode("kLFT5", "\x1b[1;5D", {});
    ctrlRight = modifiedKeyCode("kRIT5", "\x1b[1;5C", {ctrlLeft});
    ctrlEnd = modifiedKeyCode("kEND5", "\x1b[1;5F", {ctrlLeft, ctrlRight});
    // Keypad Enter in application mode, for terminals whose description has no kent.
    bindIfFree("\x1bOM", KEY_ENTER);
    // What xterm, the VT220 family and rxvt send for the editing keys, bound where the terminfo
    // says otherwise: TERM often names a terminal close to the real one but not the same, and
    // an unbound sequence would arrive as ESCAPE (erasing an entry) followed by its characters.
    static constexpr struct {
      const char* sequence;
      int code;
    } kCommonSequences[] = {
        {"\x1b[A", KEY_UP},      {"\x1bOA", KEY_UP},     {"\x1b[B", KEY_DOWN},
        {"\x1bOB", KEY_DOWN},    {"\x1b[D", KEY_LEFT},   {"\x1bOD", KEY_LEFT},
        {"\x1b[C", KEY_RIGHT},   {"\x1bOC", KEY_RIGHT},  {"\x1b[H", KEY_HOME},
        {"\x1bOH", KEY_HOME},    {"\x1b[1~", KEY_HOME},  {"\x1b[7~", KEY_HOME},
        {"\x1b[F", KEY_END},     {"\x1bOF", KEY_END},    {"\x1b[4~", KEY_END},
        {"\x1b[8~", KEY_END},    {"\x1b[2~", KEY_IC},    {"\x1b[3~", KEY_DC},
        {"\x1b[5~", KEY_PPAGE},  {"\x1b[6~", KEY_NPAGE}, {"\x1bOP", KEY_F(1)},
        {"\x1bOQ", KEY_F(2)},    {"\x1bOR", KEY_F(3)},   {"\x1bOS", KEY_F(4)},
        {"\x1b[11~", KEY_F(1)},  {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)},
        {"\x1b[14~", KEY_F(4)},  {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)},
        {"\x1b[18~", KEY_F(7)},  {"\x1b[19~", KEY_F(8)}, {"\x1b[20~", KEY_F(9)},
        {"\x1b[21~", KEY_F(10)},
    };
    for (const auto& common : kCommonSequences) bindIfFree(common.sequence, common.code);
    bindIfFree("\x1b[5D", ctrlLeft);
    bindIfFree("\x1bOd", ctrlLeft);
    bindIfFree("\x1b[5C", ctrlRight);
    bindIfFree("\x1bOc", ctrlRight);
    bindIfFree("\x1b[8^", ctrlEnd);
  }

  // Binds a sequence to a key code unless some key already owns it (or a longer one starts
  // with it, which key_defined reports as -1).
  static void bindIfFree(const char* sequence, int code) {
    if (code > 0 && key_defined(sequence) == 0) define_key(sequence, code);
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
        werase(stdscr);
        const Look look = lookOf(kWhite, kBlack);
        wattr_set(stdscr, look.attributes, look.pair, nullptr);
        showNotice(columns);
        wattr_set(stdscr, A_NORMAL, 0, nullptr);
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
    // Past the end of a row (column 81) the cursor is shown on the row's last cell.
    wmove(stdscr, std::clamp(cursorRow, 1, kRows) - 1, std::clamp(cursorColumn, 1, kColumns) - 1);
    showCursor(cursorVisible);
    // A hidden cursor need not be put back in place after each update.
    leaveok(stdscr, cursorVisible ? FALSE : TRUE);
    wrefresh(stdscr);
  }

  // The kit's key for what get_wch returned, or nothing when the key is dropped.
  std::optional<Key> translate(int kind, wint_t value) {
    if (kind == KEY_CODE_YES) return translateKeyCode(static_cast<int>(value));
    switch (value) {
      case L'\r':
      case L'\n':
        return keys::kEnter;
      case 8:
      case 127:
        return keys::kBackspace;
      case 0:
        return Key::scan(keys::kCtrlAt);  // as the PC keyboard gives it
      default:
        break;
    }
    if (value < 32) return Key::character(static_cast<char>(value));
    // A character code page 437 lacks (-1) is refused with the bell. So is one that looks like
    // the glyph of a control byte: kept as that byte it would act as a control key.
    const int byte = byteOf(static_cast<char32_t>(value));
    if (byte < 32 || byte == 127) {
      ::beep();
      return std::nullopt;
    }
    return Key::character(static_cast<char>(byte));
  }

  std::optional<Key> translateKeyCode(int code) {
    if (code == ctrlLeft) return Key::scan(keys::kCtrlLeft);
    if (code == ctrlRight) return Key::scan(keys::kCtrlRight);
    if (code == ctrlEnd) return Key::scan(keys::kCtrlEnd);
    if (code >= KEY_F(1) && code <= KEY_F(10)) {
      return Key::scan(static_cast<keys::Scan>(keys::kF1 + (code - KEY_F(1))));
    }
    switch (code) {
      case KEY_ENTER:
        return keys::kEnter;
      case KEY_BACKSPACE:
        return keys::kBackspace;
      case KEY_UP:
        return Key::scan(keys::kUp);
      case KEY_DOWN:
        return Key::scan(keys::kDown);
      case KEY_LEFT:
        return Key::scan(keys::kLeft);
      case KEY_RIGHT:
        return Key::scan(keys::kRight);
      case KEY_HOME:
      case KEY_A1:
      case KEY_FIND:  // the VT220's Find and Select keys sit where Home and End are now
        return Key::scan(keys::kHome);
      case KEY_END:
      case KEY_C1:
      case KEY_SELECT:
        return Key::scan(keys::kEnd);
      case KEY_PPAGE:
      case KEY_A3:
        return Key::scan(keys::kPageUp);
      case KEY_NPAGE:
      case KEY_C3:
        return Key::scan(keys::kPageDown);
      case KEY_IC:
        return Key::scan(keys::kInsert);
      case KEY_DC:
        return Key::scan(keys::kDelete);
      // Keys the screens never name still count as "any key": their PC scan codes.
      case KEY_B2:
        return Key::scan(keys::kKeypadCentre);
      case KEY_BTAB:
        return Key::scan(keys::kShiftTab);
      case KEY_F(11):
        return Key::scan(keys::kF11);
      case KEY_F(12):
        return Key::scan(keys::kF12);
      case KEY_RESIZE:
        paint();
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }
};

NcursesTerminal::NcursesTerminal() : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (tcgetattr(STDIN_FILENO, &s.originalModes) == 0) {
    s.haveOriginalModes = true;
    rememberTerminalModes(s.originalModes);
  }
  s.screen = newterm(nullptr, stdout, stdin);
  if (s.screen == nullptr) {
    const char* term = std::getenv("TERM");
    throw FatalError{std::string("talveron: cannot use this terminal (TERM=") +
                     (term != nullptr ? term : "") + ")"};
  }
  raw();  // Ctrl+C arrives as character 3; termination signals come from outside only
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);  // readKey does its own waiting, on stdin and the signal pipe
  set_escdelay(kEscapeDelayMs);
  s.setUpColours();
  s.setUpKeys();
  s.glyphs = buildGlyphs(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0);
}

NcursesTerminal::~NcursesTerminal() {
  State& s = *state_;
  if (!isendwin()) {
    curs_set(1);
    endwin();
  }
  delscreen(s.screen);
  if (s.haveOriginalModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &s.originalModes);
}

void NcursesTerminal::present(const ScreenModel& screen, bool cursorVisible) {
  State& s = *state_;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      s.wanted[static_cast<size_t>((row - 1) * kColumns + column - 1)] = screen.cell(row, column);
    }
  }
  s.wantedBorder = screen.border();
  s.cursorRow = screen.row();
  s.cursorColumn = screen.column();
  s.cursorVisible = cursorVisible;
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
  std::optional<Key> key;
  for (;;) {
    if (pendingTerminationSignal() != 0) break;
    // ncurses may hold input it has read already, which poll() cannot see: ask it first.
    wint_t value = 0;
    const int kind = wget_wch(stdscr, &value);
    if (kind != ERR) {
      s.emptyWakeups = 0;
      key = s.translate(kind, value);
      if (key) break;
      continue;
    }
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminationSignalFd(), POLLIN, 0}};
    const int ready = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, nullptr, &outside);
    if (ready <= 0) continue;  // a signal (EINTR): the loop checks for one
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
