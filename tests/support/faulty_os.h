// The system seam with faults on demand: the next N calls of a kind (on a path that contains a
// given text) fail with a given errno. Calls are counted, so tests can check what was retried.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "io/os.h"

namespace talveron::testing {

class FaultyOs : public Os {
 public:
  explicit FaultyOs(Clock& clock) : clock_(clock) {}

  // Makes the next `times` calls named `call` ("open", "read", "pread", "pwrite", "write",
  // "fsync", "fstat", "fchmod", "fchown", "flock", "stat", "lstat", "readlink", "rename",
  // "unlink", "ftruncate", "reserve", "close", "list", "run") fail with `error`, on paths
  // containing `pathPart`, after `skip` such calls have gone through.
  void failNext(std::string call, int error, int times = 1, std::string pathPart = "",
                int skip = 0);
  // Makes the call with this place in the sequence of all calls (0 the first) fail with `error`,
  // and with `forever` every later call of the same kind too.
  void failAt(int index, int error, bool forever = false) {
    failAt_ = index;
    failAtError_ = error;
    failForever_ = forever;
  }
  // Runs `action` as the call with this place in the sequence of all calls is made, before the
  // call itself (a signal that arrives then: the call still goes through).
  void whenCallAt(int index, std::function<void()> action) {
    actionAt_ = index;
    action_ = std::move(action);
  }
  // Once the call chosen with failAt has failed, the next call of kind `call` fails once too (a
  // second fault, inside the recovery from the first).
  void thenFail(std::string call, int error) { then_ = Fault{std::move(call), error, 1, "", 0}; }
  // The kinds of the calls made so far, in order, and the path each was made on (a call at a
  // directory held open: the name in it, joined to the directory's; the *at calls are traced as
  // the calls they stand for: "open", "lstat", ...).
  const std::vector<std::string>& trace() const { return trace_; }
  const std::vector<std::string>& tracedPaths() const { return tracedPaths_; }
  // The places in the trace of the calls that were made to fail.
  const std::vector<int>& failedCalls() const { return failedCalls_; }
  // The byte counts the writes (write, pwrite) that went through asked for, in order.
  const std::vector<size_t>& writeSizes() const { return writeSizes_; }
  int calls(const std::string& call) const;
  // A disk with room for `bytes` more bytes of writes, as a real full disk behaves: a write that
  // does not fit takes what fits and returns that short count, and the next one fails with
  // ENOSPC until room is made again; a reservation of more than there is room for fails with
  // ENOSPC. Nothing is given back when a file is removed.
  void roomFor(size_t bytes) { room_ = bytes; }
  int failures() const { return failures_; }

  int callOpenAt(const DirectoryAt& directory, const std::string& name, int flags,
                 mode_t mode) override;
  ssize_t callRead(int fd, void* buffer, size_t count) override;
  ssize_t callWrite(int fd, const void* buffer, size_t count) override;
  ssize_t callPread(int fd, void* buffer, size_t count, off_t offset) override;
  ssize_t callPwrite(int fd, const void* buffer, size_t count, off_t offset) override;
  int callFtruncate(int fd, off_t length) override;
  int callReserve(int fd, off_t length) override;
  int callFsync(int fd) override;
  int callFstat(int fd, struct stat* status) override;
  int callFchmod(int fd, mode_t mode) override;
  int callFchown(int fd, uid_t owner, gid_t group) override;
  int callFlock(int fd, int operation) override;
  int callStatAt(const DirectoryAt& directory, const std::string& name, struct stat* status,
                 int flags) override;
  ssize_t callReadlinkAt(const DirectoryAt& directory, const std::string& name,
                         std::string* target) override;
  int callClose(int fd) override;
  int callRenameAt(const DirectoryAt& directory, const std::string& from,
                   const std::string& to) override;
  int callUnlinkAt(const DirectoryAt& directory, const std::string& name) override;
  int callListDirectoryAt(const DirectoryAt& directory, const std::string& name,
                          std::vector<std::string>* names) override;
  // The user the program takes itself to run as: the real one unless `runAs` named another.
  uid_t effectiveUser() override;
  void runAs(uid_t user) { runAs_ = user; }
  int runWithInput(const std::string& command, std::string_view input,
                   std::string* firstErrorLine) override;

  // A serial device with modem lines: raised from the given time on the clock given here.
  // Without this the devices are as the system has them.
  void modemLinesFrom(int64_t milliseconds) {
    fakeModem_ = true;
    linesFrom_ = milliseconds;
  }
  int configureSerial(int fd, int bitsPerSecond) override;
  int modemLines(int fd, int* lines) override;

 private:
  struct Fault {
    std::string call;
    int error;
    int times;
    std::string pathPart;
    int skip;
  };
  // True when the call is to fail now (errno is then set).
  bool trip(const std::string& call, const std::string& path);
  std::string pathOf(int fd) const;

  std::vector<Fault> faults_;
  std::vector<std::string> trace_;
  std::vector<std::string> tracedPaths_;
  std::vector<int> failedCalls_;
  std::vector<size_t> writeSizes_;
  std::optional<Fault> then_;
  int actionAt_ = -1;
  std::function<void()> action_;
  int failAt_ = -1;
  int failAtError_ = 0;
  bool failForever_ = false;
  std::string failingCall_;
  std::map<std::string, int> calls_;
  std::map<int, std::string> paths_;
  int failures_ = 0;
  std::optional<uid_t> runAs_;
  std::optional<size_t> room_;
  // Takes the room a write of `count` bytes needs; how many of them fit (-1 with ENOSPC when none
  // does).
  ssize_t takeRoom(size_t count);
  bool fakeModem_ = false;
  int64_t linesFrom_ = 0;
  Clock& clock_;
};

}  // namespace talveron::testing
