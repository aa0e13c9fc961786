/*
 * Drives the program inside a detached tmux server of its own and reads back what a person would
 * see there. Keys, pastes and window sizes go in as tmux commands; the screen comes back through
 * capture-pane, either as plain rows or as cells with their colours decoded. What the screen
 * cannot tell (process id, exit status, terminal settings, bells) reaches the test through small
 * files in the work directory, written by the shells around the program and by a tmux hook. The
 * program runs on its own time, so the wait methods poll these sources until a deadline.
 */
#include "tests/e2e/tmux_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace talveron::e2e {
namespace {

// Single quotes keep the shell from expanding anything; a quote in the text closes them, adds an
// escaped quote and opens them again, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Returns what the command wrote to standard output and drops its exit status, so a command that
// fails looks like one that printed little or nothing.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

// A file that does not exist reads as empty text, which the polling methods take as "not written
// yet".
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Splits UTF-8 text into one string per character.
std::vector<std::string> utf8Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xE2, which starts a box-drawing character, is below 0xF0
    // and so takes 3 bytes.
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// ANSI colour numbers to the PC palette (blue and red, cyan and brown swap places).
int pcColour(int ansi) {
  constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The mask drops the brightness, which the caller adds itself: 4 and 12 (blue and bright blue)
  // both give 1.
  return kMap[ansi & 7];
}

}  // namespace

TmuxSession::TmuxSession(const std::filesystem::path& workDir,
                         std::map<std::string, std::string> env, SessionOptions options) {
  // Unique per session, also against a server of this process that is still shutting down.
  server_ = "talveron-e2e-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  // A name keeps the files of two sessions in one directory apart: "a" gives ".a.rc", no name
  // gives ".rc".
  const std::string prefix = options.name.empty() ? "." : "." + options.name + ".";
  rcFile_ = workDir / (prefix + "rc");
  pidFile_ = workDir / (prefix + "pid");
  sttyFile_ = workDir / (prefix + "stty");
  bellFile_ = workDir / (prefix + "bells");
  if (env.find("TERM") == env.end()) env["TERM"] = "tmux-256color";
  // The glyphs are checked as a person in a UTF-8 terminal sees them, whatever the locale of
  // the machine running the tests.
  if (env.find("LC_ALL") == env.end()) env["LC_ALL"] = "C.UTF-8";
  std::string assignments;
  for (const auto& [name, value] : env) assignments += name + "=" + shellQuote(value) + " ";
  // Files left by an earlier session in this directory would otherwise pass for this one's exit
  // status, process id or bells.
  std::filesystem::remove(rcFile_);
  std::filesystem::remove(pidFile_);
  std::filesystem::remove(sttyFile_);
  std::filesystem::remove(bellFile_);
  // The inner shell writes its process id and becomes the program (through the command it runs
  // under, which execs it), so the id is the program's.
  if (options.shell) {
    // A shell session ends its setup here: the pid, status, stty and bell files are not written,
    // so pid() gives -1, bells() gives 0 and waitForExit() runs to its timeout. Tests read the
    // status from the screen instead.
    std::string exports;
    for (const auto& [name, value] : env)
      exports += "export " + name + "=" + shellQuote(value) + "; ";
    const std::string script = "cd " + shellQuote(workDir.string()) + "; " + exports +
                               "PS1='$ ' exec bash --norc --noprofile -i";
    tmux("-f /dev/null new-session -d -x 80 -y 25 " + shellQuote("sh -c " + shellQuote(script)));
    tmux("set-option -g status off");
    return;
  }
  // The $$ must reach the inner shell unexpanded, which the single quotes put around this whole
  // text below ensure; expanded earlier, it would be the wrapper's id.
  const std::string program = "echo $$ > " + shellQuote(pidFile_.string()) + "; exec " +
                              options.runUnder + " " + shellQuote(TALVERON_BINARY) + " " +
                              options.arguments + " " + options.redirections;
  // The wrapper shell ignores Ctrl+C as an interactive shell's job control would keep it from
  // seeing it: the signal is the program's, which installs its own handling, and the wrapper
  // lives on to write the status.
  const std::string script = "cd " + shellQuote(workDir.string()) + "; trap '' INT; " +
                             assignments + "sh -c " + shellQuote(program) + "; echo $? > " +
                             shellQuote(rcFile_.string()) + "; stty -a > " +
                             shellQuote(sttyFile_.string()) + "; sleep 60";
  // Quoted twice because two shells take it apart in turn: the one popen starts, and the one tmux
  // starts for the pane.
  tmux("-f /dev/null new-session -d -x 80 -y 25 " + shellQuote("sh -c " + shellQuote(script)));
  tmux("set-option -g status off");
  // The session has no client, so every bell of the program is an alert: each adds a line.
  tmux("set-hook -g alert-bell " + shellQuote("run-shell 'echo >> " + bellFile_.string() + "'"));
  // Gives the program up to 2 seconds (200 times 10 ms) to start, so that pid() and signal() can
  // normally be used at once.
  for (int i = 0; i < 200 && !std::filesystem::exists(pidFile_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
}

// The server runs the pane's command with its default shell, which comes from SHELL or else the
// account's login shell: for a system account that is nologin, so the shell is named here.
std::string TmuxSession::tmux(const std::string& arguments) {
  // The -L name gives each session its own server, so kill-server in the destructor ends no other.
  // Errors are discarded, and a failed capture therefore shows as a blank screen.
  return run("SHELL=/bin/sh tmux -u -L " + server_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::type(const std::string& text) {
  // One send-keys per character, with -l so that the text is typed as it stands and not looked up
  // as a key name.
  for (const std::string& character : utf8Characters(text)) {
    tmux("send-keys -t 0 -l " + shellQuote(character));
  }
}

void TmuxSession::press(const std::string& key) {
  // The key is a tmux key name such as Enter or C-z and goes to the shell unquoted.
  tmux("send-keys -t 0 " + key);
}

void TmuxSession::paste(const std::string& text) {
  tmux("set-buffer -b talveron-paste -- " + shellQuote(text));
  // With -p tmux brackets the paste if the program has asked for bracketed paste; -d deletes the
  // buffer afterwards.
  tmux("paste-buffer -p -d -b talveron-paste -t 0");
}

std::vector<std::string> TmuxSession::rows() {
  std::vector<std::string> out;
  std::istringstream in(tmux("capture-pane -p -N -t 0"));
  for (std::string line; std::getline(in, line) && out.size() < 25;) {
    // The padding counts characters, not bytes: a row of 10 three-byte glyphs is 30 bytes long and
    // still gets 70 spaces.
    const size_t glyphs = utf8Characters(line).size();
    if (glyphs < 80) line.append(80 - glyphs, ' ');
    out.push_back(line);
  }
  while (out.size() < 25) out.emplace_back(80, ' ');
  return out;
}

std::vector<std::vector<PaneCell>> TmuxSession::cells() {
  std::vector<std::vector<PaneCell>> grid;
  std::istringstream in(tmux("capture-pane -p -e -N -t 0"));
  // The pen lives outside the row loop because a colour set on one row still holds at the start of
  // the next.
  PaneCell pen;
  bool bold = false;
  int ansiForeground = 7;
  const auto applyForeground = [&] {
    // Bold and the bright codes lead to the same value: bold with 33 gives 6 + 8 = 14, and so does
    // 93, stored as 11.
    pen.foreground = pcColour(ansiForeground) + ((ansiForeground >= 8 || bold) ? 8 : 0);
  };
  for (std::string line; std::getline(in, line) && grid.size() < 25;) {
    std::vector<PaneCell> row;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const size_t end = line.find('m', i);
        std::stringstream codes(line.substr(i + 2, end - i - 2));
        std::vector<int> tokens;
        for (std::string token; std::getline(codes, token, ';');) {
          tokens.push_back(token.empty() ? 0 : std::stoi(token));
        }
        // A sequence without parameters is a reset, the same as code 0.
        if (tokens.empty()) tokens.push_back(0);
        for (size_t t = 0; t < tokens.size(); ++t) {
          const int code = tokens[t];
          if (code == 0) {
            bold = false;
            ansiForeground = 7;
            pen.background = 0;
            pen.reverse = false;
          } else if (code == 7 || code == 27) {
            pen.reverse = code == 7;
          } else if (code == 1) {
            bold = true;
          } else if (code == 22) {
            bold = false;
          } else if (code >= 30 && code <= 37) {
            ansiForeground = code - 30;
          } else if (code == 39) {
            ansiForeground = 7;
          } else if (code >= 90 && code <= 97) {
            ansiForeground = code - 90 + 8;
          } else if (code >= 40 && code <= 47) {
            pen.background = pcColour(code - 40);
          } else if (code == 49) {
            pen.background = 0;
          } else if (code >= 100 && code <= 107) {
            // Bright backgrounds fold onto the eight plain ones: 104 and 44 both give 1.
            pen.background = pcColour(code - 100);
          } else if ((code == 38 || code == 48) && t + 2 < tokens.size() && tokens[t + 1] == 5) {
            const int colour = tokens[t + 2];
            if (code == 38) {
              ansiForeground = colour;
            } else {
              pen.background = pcColour(colour);
            }
            // The palette form 38;5;n takes three tokens; two are skipped here and the loop steps
            // over the third.
            t += 2;
          }
        }
        // Worked out after the whole sequence, since bold and the colour may come in either order.
        applyForeground();
        i = end + 1;
        continue;
      }
      // Shift Out and Shift In bracket the cells of the line-drawing set.
      if (line[i] == '\x0e' || line[i] == '\x0f') {
        // The glyph stays the letter that was sent, such as "l" for a corner; this flag alone
        // tells it from text. A colour reset leaves it on.
        pen.lineDrawing = line[i] == '\x0e';
        ++i;
        continue;
      }
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      PaneCell cell = pen;
      cell.glyph = line.substr(i, length);
      row.push_back(cell);
      i += length;
    }
    // tmux leaves out trailing cells of the default colours.
    PaneCell blank;
    blank.background = 0;
    while (row.size() < 80) row.push_back(blank);
    grid.push_back(row);
  }
  while (grid.size() < 25) grid.emplace_back(80, PaneCell{});
  return grid;
}

// Looks at least once, so a timeout of 0 asks whether the text is there now. Rows count from 1, 0
// means any row, and the text must lie within a single row.
bool TmuxSession::waitForText(const std::string& text, int row, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const std::vector<std::string> screen = rows();
    if (row > 0) {
      if (screen[static_cast<size_t>(row - 1)].find(text) != std::string::npos) return true;
    } else {
      for (const std::string& line : screen) {
        if (line.find(text) != std::string::npos) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::pair<int, int> TmuxSession::cursor() {
  std::istringstream in(tmux("display-message -p -t 0 '#{cursor_y} #{cursor_x}'"));
  int row = -1;
  int column = -1;
  in >> row >> column;
  // tmux counts from 0, the tests from 1. If tmux gives no answer the result is 0,0, which is no
  // place on the screen.
  return {row + 1, column + 1};
}

bool TmuxSession::waitForCursor(int row, int column, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (cursor() == std::pair{row, column}) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void TmuxSession::resize(int columns, int rows) {
  tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

int TmuxSession::bells() {
  const std::string lines = readFile(bellFile_);
  // The hook appends one line per bell, so the lines are the count; before the first bell there is
  // no file and the count is 0.
  return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

// Take the count from bells() before pressing the key; taken afterwards, it might already include
// the bell awaited.
bool TmuxSession::waitForBellsAfter(int count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (bells() > count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

int TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const std::string rc = readFile(rcFile_);
    // The shell creates the file before it writes to it, so only the closing newline shows the
    // number is complete. A program killed by a signal gives 128 plus its number, such as 143 for
    // SIGTERM.
    if (!rc.empty() && rc.back() == '\n') return std::stoi(rc);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

int TmuxSession::pid() {
  const std::string text = readFile(pidFile_);
  return text.empty() ? -1 : std::stoi(text);
}

std::string TmuxSession::sttyAfterExit() {
  // The settings are written after the status, so they can still be missing when waitForExit()
  // returns; this allows them about 2 more seconds.
  for (int i = 0; i < 100; ++i) {
    const std::string text = readFile(sttyFile_);
    if (!text.empty()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

void TmuxSession::signal(int number) {
  // Without the program's pid there is nothing to signal: "kill -N -1" would signal every
  // process the user may signal.
  const int program = pid();
  if (program <= 0) {
    ADD_FAILURE() << "no program to send signal " << number << " to";
    return;
  }
  run("kill -" + std::to_string(number) + " " + std::to_string(program));
}

std::string TmuxSession::picture() {
  std::string out;
  // The bars make trailing blanks visible in a failure message.
  for (const std::string& line : rows()) out += "|" + line + "|\n";
  return out;
}

std::string glyphsAt(const std::vector<std::string>& rows, int row, int column, int count) {
  const std::vector<std::string> characters = utf8Characters(rows[static_cast<size_t>(row - 1)]);
  std::string out;
  // Row and column count from 1, and columns are characters, not bytes. A range past the end of
  // the row is cut short: column 78 with count 5 gives 3 glyphs of an 80-column row.
  for (int c = column; c < column + count && c <= static_cast<int>(characters.size()); ++c) {
    out += characters[static_cast<size_t>(c - 1)];
  }
  return out;
}

}  // namespace talveron::e2e
