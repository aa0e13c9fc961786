/*
 * Compares a painted screen with its stored text fixture and explains a mismatch. renderScreen
 * makes the single text form that is both written and compared, so its layout cannot change
 * without rewriting the fixtures. matchesScreen uses it to rewrite, check or report, while rowText
 * and textAt skip the glyphs and return the raw character bytes of the cells.
 */
#include "tests/support/screen_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "text/cp437.h"

namespace talveron::testing {
namespace {

const char kHex[] = "0123456789abcdef";

// A file that cannot be opened reads as empty text, so matchesScreen tests for existence first to
// tell a missing fixture from a differing one.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  // An output stream does not create directories, and the one for actual screens may not exist
  // yet.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string renderScreen(const ScreenModel& screen) {
  std::string out = "# characters\n";
  for (int row = 1; row <= kRows; ++row) {
    // The bars keep blanks at both edges of a row visible in the file.
    out += '|';
    for (int column = 1; column <= kColumns; ++column) {
      appendUtf8(out, glyphOf(screen.cell(row, column).character));
    }
    out += "|\n";
  }
  const auto colours = [&](const char* title, auto pick) {
    out += title;
    for (int row = 1; row <= kRows; ++row) {
      out += '|';
      for (int column = 1; column <= kColumns; ++column) {
        // The mask keeps the index within the 16 digits, so each cell stays one character wide.
        out += kHex[pick(screen.cell(row, column)) & 15];
      }
      out += "|\n";
    }
  };
  colours("# foreground\n", [](const Cell& c) { return c.foreground; });
  colours("# background\n", [](const Cell& c) { return c.background; });
  out += "cursor " + std::to_string(screen.row()) + " " + std::to_string(screen.column()) + "\n";
  out += "border " + std::to_string(screen.border()) + "\n";
  return out;
}

::testing::AssertionResult matchesScreen(const ScreenModel& screen, const std::string& name) {
  const std::filesystem::path expectedPath =
      std::filesystem::path(TALVERON_SOURCE_DIR) / "tests" / "screens" / (name + ".txt");
  const std::string actual = renderScreen(screen);
  const char* update = std::getenv("TALVERON_UPDATE_SCREENS");
  // Any value other than exactly "1" leaves comparison on. Update mode returns before comparing,
  // so it passes whatever the screen shows.
  if (update != nullptr && std::string(update) == "1") {
    writeFile(expectedPath, actual);
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(expectedPath)) {
    const auto actualPath =
        std::filesystem::path(TALVERON_BINARY_DIR) / "screens-actual" / (name + ".txt");
    writeFile(actualPath, actual);
    return ::testing::AssertionFailure()
           << "no fixture " << expectedPath << "; the actual screen is in " << actualPath;
  }
  const std::string expected = readFile(expectedPath);
  if (expected == actual) return ::testing::AssertionSuccess();
  const auto actualPath =
      std::filesystem::path(TALVERON_BINARY_DIR) / "screens-actual" / (name + ".txt");
  writeFile(actualPath, actual);
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> want = lines(expected);
  const std::vector<std::string> got = lines(actual);
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "screen differs from " << expectedPath << " (actual in " << actualPath << ")\n";
  int shown = 0;
  for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < 8; ++i) {
    const std::string w = i < want.size() ? want[i] : "<missing>";
    const std::string g = i < got.size() ? got[i] : "<missing>";
    if (w == g) continue;
    failure << "line " << i + 1 << ":\n  expected " << w << "\n  actual   " << g << "\n";
    ++shown;
  }
  return failure;
}

std::string rowText(const ScreenModel& screen, int row) {
  return textAt(screen, row, 1, kColumns);
}

std::string textAt(const ScreenModel& screen, int row, int column, int length) {
  std::string out;
  // Columns count from 1 and the text is cut at the right edge: 10 characters asked from the
  // third-last column give 3.
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    out += static_cast<char>(screen.cell(row, c).character);
  }
  return out;
}

}  // namespace talveron::testing
