#include "sync/git_setup.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "io/files.h"
#include "sync/sync_failed.h"

namespace talveron {
namespace {

constexpr std::string_view kAttributes[] = {"MDX.DAT merge=talveron diff=talveron",
                                            "MDX.AGE merge=talveron diff=talveron"};

// git in one work tree, from a fixed list of arguments.
class Git {
 public:
  Git(Os& os, std::string directory) : os_(os), directory_(std::move(directory)) {}

  // The status and standard output of `git -C DIRECTORY ARGUMENTS...`. Throws SyncFailed when git
  // cannot be run at all.
  std::pair<int, std::string> run(std::vector<std::string> arguments,
                                  std::string* error = nullptr) {
    std::vector<std::string> argv{"git", "-C", directory_};
    for (std::string& argument : arguments) argv.push_back(std::move(argument));
    std::string output;
    std::string firstError;
    const int status = os_.runProgram(argv, &output, &firstError);
    if (status < 0) {
      // Said without "nothing was written": git may stop running between the settings, after
      // .gitattributes was written.
      throw SyncFailed{std::string("git cannot be run: ") + std::strerror(errno)};
    }
    if (error != nullptr) *error = firstError;
    return {status, output};
  }

  // The same, failing with git's own words unless it succeeds.
  std::string output(std::vector<std::string> arguments) {
    std::string error;
    auto [status, output] = run(std::move(arguments), &error);
    if (status != 0) throw SyncFailed{"git: " + (error.empty() ? "failed" : error)};
    return output;
  }

 private:
  Os& os_;
  std::string directory_;
};

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string readWhole(MenuChoice& choice, const std::string& path) {
  std::string text;
  const std::unique_ptr<InputFile> file = InputFile::open(choice, path);
  char block[4096];
  for (size_t n; (n = file->readBlock(block, sizeof block)) > 0;) text.append(block, n);
  file->close();
  return text;
}

// The lines of kAttributes that the file's text lacks (a line counts with trailing blanks and a
// CR left out).
std::vector<std::string_view> missingAttributes(std::string_view text) {
  std::vector<std::string_view> missing(std::begin(kAttributes), std::end(kAttributes));
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    std::erase(missing, line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return missing;
}

// Adds what .gitattributes lacks; how many lines were added.
size_t writeAttributes(MenuChoice& choice, const std::string& path) {
  const std::string text = isThere(choice, path) ? readWhole(choice, path) : "";
  const std::vector<std::string_view> missing = missingAttributes(text);
  if (missing.empty()) return 0;
  rewriteFile(choice, path, [&](Rewrite& rewrite) {
    rewrite.write(text);
    if (!text.empty() && !text.ends_with('\n')) rewrite.write("\n");
    for (const std::string_view line : missing) {
      rewrite.write(line);
      rewrite.write("\n");
    }
    return true;
  });
  return missing.size();
}

// Sets what the repository's config lacks or holds otherwise; how many settings were written.
size_t writeConfig(Git& git, const std::string& program) {
  const std::pair<std::string, std::string> settings[] = {
      {"merge.talveron.name", "TALVERON card-by-card merge"},
      {"merge.talveron.driver", shellWord(program) + " merge %O %A %B"},
      {"diff.talveron.textconv", shellWord(program) + " textconv"},
      {"diff.talveron.binary", "true"},
  };
  size_t written = 0;
  for (const auto& [key, value] : settings) {
    std::string error;
    auto [status, held] = git.run({"config", "--local", "--get", key}, &error);
    // Status 1: the key is not set.
    if (status != 0 && status != 1) throw SyncFailed{"git: " + error};
    if (status == 0 && withoutLineEnd(held) == value) continue;
    git.output({"config", "--local", "--replace-all", key, value});
    ++written;
  }
  return written;
}

std::string count(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string shellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-+,:@") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string setUpGit(MenuChoice& choice, const std::string& directory, const std::string& program) {
  // git reads a "%" in the driver's command line as the start of one of its own placeholders.
  if (program.find('%') != std::string::npos) {
    throw SyncFailed{program +
                     ": a path with a \"%\" cannot be named in git's config; nothing was written"};
  }
  Git outside(choice.os(), directory);
  auto [status, top] = outside.run({"rev-parse", "--show-toplevel"});
  top = withoutLineEnd(top);
  if (status != 0 || top.empty()) {
    throw SyncFailed{directory + " is not in a git work tree; nothing was written"};
  }
  Git git(choice.os(), top);
  const size_t lines = writeAttributes(choice, top + "/.gitattributes");
  const size_t settings = writeConfig(git, program);
  if (lines == 0 && settings == 0) {
    return top + " merges and diffs MDX.DAT and MDX.AGE card by card already; nothing changed";
  }
  std::string done;
  if (lines > 0) done = ".gitattributes: " + count(lines, "line", "lines") + " added";
  if (lines > 0 && settings > 0) done += "; ";
  if (settings > 0) done += "git config: " + count(settings, "setting", "settings") + " written";
  return top + " now merges and diffs MDX.DAT and MDX.AGE card by card (" + done + ")";
}

}  // namespace talveron
