#include "tests/e2e/process_memory.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace talveron::e2e {
namespace {

constexpr int kLongestStride = 64;

// The pseudo-files of the kernel's own pages, which /proc/PID/mem does not give.
bool isKernelPage(const std::string& name) {
  return name == "[vvar]" || name == "[vvar_vclock]" || name == "[vsyscall]";
}

std::vector<Mapping> readMappings(pid_t pid) {
  std::vector<Mapping> mappings;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("VmFlags:", 0) == 0) {
      if (!mappings.empty())
        mappings.back().locked = (line + " ").find(" lo ") != std::string::npos;
      continue;
    }
    // A mapping's line: "start-end perms offset device inode [name]"; the fields of one start
    // with a capital letter and a colon.
    const size_t dash = line.find('-');
    const size_t space = line.find(' ');
    if (dash == std::string::npos || space == std::string::npos || dash > space) continue;
    std::istringstream fields(line);
    std::string range;
    Mapping mapping;
    std::string offset, device, inode;
    fields >> range >> mapping.permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, mapping.name);
    mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
    mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    mappings.push_back(mapping);
  }
  return mappings;
}

// Every start in `bytes` of `text` read one byte in `stride`, for each stride.
void findIn(const std::string& bytes, std::string_view text, const Mapping& mapping,
            std::vector<Occurrence>& found) {
  const size_t last = text.size() - 1;
  for (size_t at = bytes.find(text[0]); at != std::string::npos; at = bytes.find(text[0], at + 1)) {
    for (int stride = 1; stride <= kLongestStride; ++stride) {
      const size_t step = static_cast<size_t>(stride);
      if (at + last * step >= bytes.size()) break;
      size_t k = 1;
      while (k <= last && bytes[at + k * step] == text[k]) ++k;
      if (k > last) found.push_back({mapping.start + at, stride, mapping});
    }
  }
}

}  // namespace

ProcessMemory::ProcessMemory(pid_t pid) : pid_(pid), mappings_(readMappings(pid)) {}

std::vector<Occurrence> ProcessMemory::find(std::string_view text) const {
  std::vector<Occurrence> found;
  if (text.empty()) return found;
  const int memory = ::open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), O_RDONLY);
  if (memory < 0) return found;
  for (const Mapping& mapping : mappings_) {
    if (mapping.permissions.empty() || mapping.permissions[0] != 'r' || isKernelPage(mapping.name))
      continue;
    std::string bytes(mapping.end - mapping.start, '\0');
    const ssize_t got =
        ::pread(memory, bytes.data(), bytes.size(), static_cast<off_t>(mapping.start));
    if (got <= 0) continue;
    bytes.resize(static_cast<size_t>(got));
    findIn(bytes, text, mapping, found);
  }
  ::close(memory);
  return found;
}

uintptr_t ProcessMemory::stackPointer(std::chrono::milliseconds timeout) const {
  // While the process waits in a system call the file reads "number six-arguments sp pc".
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
    std::vector<std::string> fields;
    for (std::string field; syscall >> field;) fields.push_back(field);
    if (fields.size() == 9) return std::stoull(fields[7], nullptr, 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

bool inPoppedFrames(const Occurrence& occurrence, uintptr_t sp) {
  return occurrence.mapping.start <= sp && sp < occurrence.mapping.end && occurrence.at < sp;
}

std::string describe(const std::vector<Occurrence>& occurrences) {
  std::ostringstream out;
  for (const Occurrence& found : occurrences) {
    out << std::hex << found.at << std::dec << " (stride " << found.stride << ") in " << std::hex
        << found.mapping.start << "-" << found.mapping.end << std::dec << " "
        << found.mapping.permissions << " "
        << (found.mapping.name.empty() ? "anonymous" : found.mapping.name)
        << (found.mapping.locked ? ", locked" : ", not locked") << "\n";
  }
  return out.str();
}

ExitStop::ExitStop(pid_t pid) : pid_(pid) {
  attached_ = ::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACEEXIT) == 0;
}

bool ExitStop::waitForExit(std::chrono::milliseconds timeout) {
  if (!attached_) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG | __WALL);
    if (got == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (got != pid_ || !WIFSTOPPED(status)) {
      // Gone without the stop (killed), or reaped: nothing is attached any more.
      attached_ = false;
      return false;
    }
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) return true;
    // A signal on its way to the process: it gets it, as it would untraced.
    const int signal = WSTOPSIG(status);
    ::ptrace(PTRACE_CONT, pid_, nullptr, signal == SIGTRAP ? 0 : signal);
  }
  return false;
}

void ExitStop::release() {
  if (!attached_) return;
  attached_ = false;
  // Stopped: let go at once. Running (the test gave up before the end): a tracee is let go only
  // when stopped, so it is stopped first, for at most a few seconds.
  if (::ptrace(PTRACE_DETACH, pid_, nullptr, 0) == 0) return;
  if (::ptrace(PTRACE_INTERRUPT, pid_, nullptr, 0) != 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG | __WALL);
    if (got == pid_ && WIFSTOPPED(status)) {
      ::ptrace(PTRACE_DETACH, pid_, nullptr, 0);
      return;
    }
    if (got != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace talveron::e2e
