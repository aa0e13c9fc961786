// Input files over bytes held in memory (a memfd), read through the real InputFile, for the
// readers of other programs' files.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_failures.h"
#include "io/input_file.h"
#include "io/menu_choice.h"
#include "io/os.h"
#include "recovery/recovery.h"

namespace talveron::testing {

class BytesInput {
 public:
  BytesInput() = default;
  BytesInput(const BytesInput&) = delete;
  BytesInput& operator=(const BytesInput&) = delete;
  ~BytesInput() {
    for (const int fd : files_) ::close(fd);
  }

  std::unique_ptr<InputFile> over(const std::string& bytes) {
    const int fd = ::memfd_create("input", 0);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
      throw std::runtime_error("memfd");
    }
    files_.push_back(fd);
    return InputFile::overDescriptor(choice_, "input", fd);
  }

 private:
  std::ostringstream warnings_;
  CommandLineFailures failures_{warnings_};
  Recovery recovery_{failures_};
  Os os_;
  MenuChoice choice_{os_, recovery_};
  std::vector<int> files_;
};

}  // namespace talveron::testing
