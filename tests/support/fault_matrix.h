// What every fault matrix shares: an operation runs once cleanly through a FaultyOs, which traces
// the system calls it makes; then it runs again once for each of those calls failing in each way
// asked for (and on a disk with room for a spread of sizes across its writes), and what it
// claimed is judged against every file it left in the directory.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tests/support/faulty_os.h"

namespace talveron::testing {

// Every entry of a directory by name: a file's bytes, a symbolic link as "-> " and what it names.
using DirectoryFiles = std::map<std::string, std::string>;
DirectoryFiles filesIn(const std::string& directory);
// The names and sizes, for a failure's message.
std::string describe(const DirectoryFiles& files);

// "EIO", "ENOSPC", ...
const char* errorName(int error);

// The system calls of a run, in order.
struct CallTrace {
  std::vector<std::string> calls;  // their kinds
  std::vector<std::string> paths;  // the path each was made on
  std::vector<size_t> writes;      // the bytes each write asked for
  std::vector<int> failed;         // the places of the calls made to fail

  static CallTrace of(const FaultyOs& os);
  int size() const { return static_cast<int>(calls.size()); }
  const std::string& call(int place) const { return calls[static_cast<size_t>(place)]; }
  const std::string& path(int place) const { return paths[static_cast<size_t>(place)]; }
  bool failedAt(int place) const;
  // "call 12 (fsync MDX.DAT)", for a failure's message.
  std::string where(int place) const;
};

// A way for a call to fail: with `error`, once, or for ever (every later call of its kind too).
struct FailureKind {
  int error;
  bool forever;
};

// The call at `call` in the clean run failing one way; with `then`, the next call of that kind
// after it fails once too, with EIO (a second fault, inside the cleaning up or the recovery after
// the first).
struct Fault {
  int call;
  FailureKind kind;
  std::string then;

  void applyTo(FaultyOs& os) const;
  // "call 12 (fsync MDX.DAT) EIO for ever", "call 12 (fsync MDX.DAT) EIO once, then ftruncate"
  std::string describe(const CallTrace& clean) const;
};

// Runs `each` for every call of the clean run failing in each of the kinds; gives the number of
// runs.
int forEveryFault(const CallTrace& clean, std::span<const FailureKind> kinds,
                  const std::function<void(const Fault&)>& each);

// Runs `each` for every call of the clean run failing once with EIO, then the next call of each
// other kind failing once too, also of kinds the clean run never makes (a cut-back's ftruncate);
// gives the number of runs.
int forEverySecondFault(const CallTrace& clean, const std::function<void(const Fault&)>& each);

// Room on the disk for a spread of sizes across the clean run's writes, each a full disk met in
// its own place: no room at all, and for each write, room that ends just before it, one byte into
// it, half way through it and one byte short of its end.
std::vector<size_t> roomsAcross(const CallTrace& clean);

}  // namespace talveron::testing
