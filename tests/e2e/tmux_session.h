// The real binary in a private tmux server at 80x25: keys are sent as a person types them, and
// the pane is read back as cells with their colours (SGR parsed token by token).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talveron::e2e {

struct PaneCell {
  std::string glyph = " ";  // UTF-8
  int foreground = 7;       // PC palette numbers
  int background = 0;
  // Drawn from the terminal's line-drawing set; the glyph is then the set's letter ("q" for a
  // horizontal line), which the terminal shows as a line.
  bool lineDrawing = false;
  bool reverse = false;  // reverse video
};

struct SessionOptions {
  // Tells apart the session's own files when two sessions run in the same directory.
  std::string name = "";
  // A command the program runs under, e.g. "setpriv --reuid=65534 --regid=65534 --clear-groups".
  std::string runUnder = "";
  // Arguments of the program, as shell words, e.g. "--data cards".
  std::string arguments = "";
  // Redirections after the program, e.g. "</dev/null >log".
  std::string redirections = "";
  // An interactive shell with job control instead of the program, for tests that start the
  // program themselves (Ctrl+Z and fg); its prompt is "$ ".
  bool shell = false;
};

class TmuxSession {
 public:
  // Starts the program in `workDir` with the given environment (TALVERON_* and TERM) and waits
  // for its pane to exist. The exit status is written to a file when the program ends. The
  // session's own files in `workDir` are named with a leading dot.
  TmuxSession(const std::filesystem::path& workDir, std::map<std::string, std::string> env = {},
              SessionOptions options = {});
  ~TmuxSession();

  // Literal text, typed character by character.
  void type(const std::string& text);
  // tmux key names: "Enter", "Escape", "Space", "Left", "C-c", ...
  void press(const std::string& key);
  // Text pasted as a terminal pastes it: between the bracketed-paste marks when the program has
  // asked for them, its line ends sent as CR.
  void paste(const std::string& text);

  // The pane's rows as UTF-8 text (25 rows of up to 80 glyphs, trailing spaces kept).
  std::vector<std::string> rows();
  // Every cell with its colours.
  std::vector<std::vector<PaneCell>> cells();

  // The cursor as a 1-based row and column.
  std::pair<int, int> cursor();
  // Waits until the cursor is at the 1-based row and column.
  bool waitForCursor(int row, int column,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Gives the window a new size, as a person dragging its edge would.
  void resize(int columns, int rows);

  // Waits until the text is on the screen (anywhere, or on the row when row > 0).
  bool waitForText(const std::string& text, int row = 0,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // How many times the bell has rung so far. Bells that come close together (in one write of
  // the program) count once.
  int bells();
  // Waits until the bell has rung more than `count` times.
  bool waitForBellsAfter(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Waits for the program to end; its exit status, or -1 on time-out.
  int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The program's process id (for CPU and memory figures).
  int pid();
  // The terminal settings after the program ended (stty -a), to check they were restored.
  std::string sttyAfterExit();
  // Sends a signal to the program.
  void signal(int number);

  // The rows as a readable picture, for failure messages.
  std::string picture();

 private:
  std::string tmux(const std::string& arguments);

  std::string server_;
  std::filesystem::path rcFile_;
  std::filesystem::path pidFile_;
  std::filesystem::path sttyFile_;
  std::filesystem::path bellFile_;
};

// The glyphs of a row from a 1-based column, for a count of cells.
std::string glyphsAt(const std::vector<std::string>& rows, int row, int column, int count);

}  // namespace talveron::e2e
