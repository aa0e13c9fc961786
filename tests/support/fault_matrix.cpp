/*
 * Turns the trace of one clean run into a series of runs with faults. CallTrace copies what a
 * FaultyOs recorded, the two loops walk its places and hand over one Fault at a time, and applyTo
 * arms a FaultyOs with it. The directory snapshot and the describing methods serve the judging
 * afterwards and the failure messages.
 */
#include "tests/support/fault_matrix.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace talveron::testing {

DirectoryFiles filesIn(const std::string& directory) {
  DirectoryFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // Links are handled first, since opening one would read the file it names, and one that leads
    // nowhere would look like an empty file.
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

std::string describe(const DirectoryFiles& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += name + " (" + std::to_string(bytes.size()) + ") ";
  return text;
}

const char* errorName(int error) {
  switch (error) {
    case EIO:
      return "EIO";
    case ENOSPC:
      return "ENOSPC";
    case EROFS:
      return "EROFS";
    case EDQUOT:
      return "EDQUOT";
    case EFBIG:
      return "EFBIG";
    case EINTR:
      return "EINTR";
    default:
      return "another error";
  }
}

CallTrace CallTrace::of(const FaultyOs& os) {
  return {os.trace(), os.tracedPaths(), os.writeSizes(), os.failedCalls()};
}

bool CallTrace::failedAt(int place) const {
  return std::find(failed.begin(), failed.end(), place) != failed.end();
}

std::string CallTrace::where(int place) const {
  return "call " + std::to_string(place) + " (" + call(place) + " " +
         std::filesystem::path(path(place)).filename().string() + ")";
}

// The place counts from the first call `os` ever made, so `os` must not have made any yet and must
// repeat the clean run's calls up to that place.
void Fault::applyTo(FaultyOs& os) const {
  os.failAt(call, kind.error, kind.forever);
  if (!then.empty()) os.thenFail(then, EIO);
}

std::string Fault::describe(const CallTrace& clean) const {
  return clean.where(call) + " " + errorName(kind.error) + (kind.forever ? " for ever" : " once") +
         (then.empty() ? "" : ", then " + then);
}

int forEveryFault(const CallTrace& clean, std::span<const FailureKind> kinds,
                  const std::function<void(const Fault&)>& each) {
  int runs = 0;
  for (int call = 0; call < clean.size(); ++call) {
    for (const FailureKind& kind : kinds) {
      each(Fault{call, kind, ""});
      ++runs;
    }
  }
  return runs;
}

int forEverySecondFault(const CallTrace& clean, const std::function<void(const Fault&)>& each) {
  static constexpr std::string_view kKinds[] = {
      "open",   "read",  "pread", "pwrite", "ftruncate", "reserve", "fsync",  "fstat",  "fchmod",
      "fchown", "flock", "stat",  "lstat",  "readlink",  "close",   "rename", "unlink", "list"};
  int runs = 0;
  for (int call = 0; call < clean.size(); ++call) {
    for (const std::string_view then : kKinds) {
      // One clean fsync gives 17 runs, one for each kind in the list but its own. A run counts
      // even when no call of the second kind follows the first fault.
      if (then == clean.call(call)) continue;
      each(Fault{call, {EIO, false}, std::string(then)});
      ++runs;
    }
  }
  return runs;
}

// Writes of 10 and 4 bytes give 0, 1, 5, 9, then 10, 11, 12, 13; the set sorts them and drops the
// repeats that very small writes cause. A run that wrote nothing gives no rooms, as even 0 is then
// room for everything.
std::vector<size_t> roomsAcross(const CallTrace& clean) {
  std::set<size_t> rooms = {0};
  size_t before = 0;
  for (const size_t size : clean.writes) {
    if (size > 0) rooms.insert({before, before + 1, before + size / 2, before + size - 1});
    before += size;
  }
  // Room for all of it is the clean run again.
  rooms.erase(rooms.lower_bound(before), rooms.end());
  return {rooms.begin(), rooms.end()};
}

}  // namespace talveron::testing
