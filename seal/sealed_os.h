// The system seam of a program that works on a sealed card file. While a data file is held, it
// and the temporary files a rewrite creates for it (its name followed by ".new-<process>-<n>")
// live only in this process's locked memory: the card code opens, reads, writes, renames and
// deletes them through the same calls as files on the disk, and nothing plain ever reaches the
// disk. Every other name, the data directory itself included (its lock, its flush), goes to the
// real seam below, and so do looking at and removing a temporary file of the data file that
// memory does not hold (a run on the plain file left it on the disk, and a rewrite clears it
// away). A name in a directory held open is known by the directory's name joined to it, so a
// file the program reaches through the data directory's descriptor is found in memory as by its
// path. While nothing is held every call goes straight through.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/os.h"
#include "seal/secret.h"

namespace talveron {

class SealedOs : public Os {
 public:
  // A signal that ends the program is looked for on the real seam, unless the program gives this
  // one a check of its own.
  explicit SealedOs(Os& real) : real_(real) {
    onInterruption([this] { real_.checkInterruption(); });
  }
  SealedOs(const SealedOs&) = delete;
  SealedOs& operator=(const SealedOs&) = delete;

  // From now on `dataFile` and its temporary files live in memory: the data file holds `bytes`,
  // or is missing when there are none. It counts as unchanged from here on.
  void hold(const std::string& dataFile, std::optional<SecretBytes> bytes);
  bool holding() const { return !dataName_.empty(); }
  // Every file in memory is dropped (and wiped); calls go straight through again.
  void release();

  // The data file as it is now; nullptr when it does not exist.
  const SecretBytes* data() const;
  // Whether the data file was written, replaced, created or deleted since it was loaded.
  bool changed() const;
  // Takes the data file as it is now for unchanged (it has been sealed back).
  void markSaved();

  uid_t effectiveUser() override { return real_.effectiveUser(); }
  int runWithInput(const std::string& command, std::string_view input,
                   std::string* firstErrorLine) override {
    return real_.runWithInput(command, input, firstErrorLine);
  }
  int runProgram(const std::vector<std::string>& argv, std::string* output,
                 std::string* firstErrorLine) override {
    return real_.runProgram(argv, output, firstErrorLine);
  }
  int configureSerial(int fd, int bitsPerSecond) override {
    return real_.configureSerial(fd, bitsPerSecond);
  }
  int modemLines(int fd, int* lines) override { return real_.modemLines(fd, lines); }
  int setModemLines(int fd, int lines, LineLevel level) override {
    return real_.setModemLines(fd, lines, level);
  }
  int setTerminalModesDiscardingInput(int fd, const struct termios& modes) override {
    return real_.setTerminalModesDiscardingInput(fd, modes);
  }

 protected:
  int callOpenAt(const DirectoryAt& directory, const std::string& name, int flags,
                 mode_t mode) override;
  ssize_t callRead(int fd, void* buffer, size_t count) override;
  ssize_t callWrite(int fd, const void* buffer, size_t count) override;
  ssize_t callPread(int fd, void* buffer, size_t count, off_t offset) override;
  ssize_t callPwrite(int fd, const void* buffer, size_t count, off_t offset) override;
  int callFtruncate(int fd, off_t length) override;
  int callReserve(int fd, off_t length) override;
  int callStartWriteOut(int fd, off_t offset, off_t length) override;
  int callFstat(int fd, struct stat* status) override;
  int callFchmod(int fd, mode_t mode) override;
  int callStatAt(const DirectoryAt& directory, const std::string& name, struct stat* status,
                 int flags) override;
  ssize_t callReadlinkAt(const DirectoryAt& directory, const std::string& name,
                         std::string* target) override;
  int callFchown(int fd, uid_t owner, gid_t group) override;
  int callFlock(int fd, int operation) override;
  int callFsync(int fd) override;
  int callRenameAt(const DirectoryAt& directory, const std::string& from,
                   const std::string& to) override;
  int callUnlinkAt(const DirectoryAt& directory, const std::string& name) override;
  int callClose(int fd) override;
  int callListDirectoryAt(const DirectoryAt& directory, const std::string& name,
                          std::vector<std::string>* names) override;

 private:
  struct MemoryFile {
    SecretBytes bytes;
    ino_t inode = 0;
    unsigned long version = 0;  // counts the changes
  };
  struct OpenFile {
    std::shared_ptr<MemoryFile> file;
    int flags = 0;
    off_t offset = 0;
  };

  // The name in memory that a path stands for, or "" for a path of the disk.
  std::string memoryName(const std::string& path);
  // Whether `name` (a name in memory) is a temporary file of the data file that memory does not
  // hold: one that a run on the plain file left on the disk. A rewrite looks at it and clears it
  // away there, so no plain bytes stay beside the sealed file; it is never created there.
  bool leftOnDisk(const std::string& name) const;
  OpenFile* openFile(int fd);
  std::shared_ptr<MemoryFile> newFile();
  void describe(const MemoryFile& file, struct stat* status);
  ssize_t writeAt(OpenFile& open, const void* buffer, size_t count, off_t offset);

  Os& real_;
  std::string directory_;  // the data directory, as a normal path
  std::string dataName_;   // the data file's own name; "" while nothing is held
  std::map<std::string, std::shared_ptr<MemoryFile>> files_;
  std::map<int, OpenFile> open_;
  int nextFd_ = 1 << 30;  // far above any descriptor the system hands out
  ino_t nextInode_ = 1;
  std::shared_ptr<MemoryFile> loaded_;  // the data file as loaded or last saved
  unsigned long loadedVersion_ = 0;
};

}  // namespace talveron
