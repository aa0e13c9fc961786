// Another process's memory, read from outside through /proc (which needs root, or the right to
// trace the process): its mappings and which of them are kept out of swap, every place a text lies
// in them, and a stop at the very end of its run, where all of its memory is still there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::e2e {

struct Mapping {
  uintptr_t start = 0;
  uintptr_t end = 0;
  std::string permissions;  // "rw-p"
  std::string name;         // a file, [heap], [stack], or "" for anonymous memory
  bool locked = false;      // VmFlags "lo": kept out of swap
};

// A place a text lies at: its bytes one in every `stride` bytes, so that the text is found as
// plain bytes (1) and inside arrays of cells as well: the screen model's cells (3 bytes), wide
// characters (4), the terminal library's cells (28 with ncursesw), any stride up to 64.
struct Occurrence {
  uintptr_t at = 0;
  int stride = 1;
  Mapping mapping;
};

class ProcessMemory {
 public:
  // The mappings as they are now.
  explicit ProcessMemory(pid_t pid);

  // Every place `text` lies in the readable mappings, read now.
  std::vector<Occurrence> find(std::string_view text) const;
  // The stack pointer while the process waits in a system call (for a key, or stopped in its
  // exit); 0 when it was not seen waiting before the time-out.
  uintptr_t stackPointer(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool empty() const { return mappings_.empty(); }

 private:
  pid_t pid_;
  std::vector<Mapping> mappings_;
};

// Whether the occurrence lies in stack frames already popped: below the stack pointer `sp`, in
// the mapping that holds it.
bool inPoppedFrames(const Occurrence& occurrence, uintptr_t sp);

// The occurrences one per line, for failure messages.
std::string describe(const std::vector<Occurrence>& occurrences);

// A stop at the end of a process's run (ptrace with PTRACE_O_TRACEEXIT): once attached the
// process runs on as ever; waitForExit() returns when it stops in its exit, its whole memory
// still there (main has returned, every destructor has run); release() lets it end. Only the
// thread that attached may wait.
class ExitStop {
 public:
  explicit ExitStop(pid_t pid);
  ExitStop(const ExitStop&) = delete;
  ExitStop& operator=(const ExitStop&) = delete;
  ~ExitStop() { release(); }

  // False when the process could not be traced (no right to, or it is gone).
  bool attached() const { return attached_; }
  // True once the process stopped in its exit; signals that come meanwhile are passed on.
  bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void release();

 private:
  pid_t pid_;
  bool attached_ = false;
};

}  // namespace talveron::e2e
