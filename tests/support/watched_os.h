// The faulty system seam that also looks at every byte written through it for given texts (a
// card's plain fields), so a test can tell whether any of them ever reached the disk, even in a
// file removed again afterwards.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/faulty_os.h"

namespace talveron::testing {

class WatchedOs : public FaultyOs {
 public:
  WatchedOs(Clock& clock, std::vector<std::string> watched)
      : FaultyOs(clock), watched_(std::move(watched)) {}

  ssize_t callWrite(int fd, const void* buffer, size_t count) override {
    look(buffer, count);
    return FaultyOs::callWrite(fd, buffer, count);
  }
  ssize_t callPwrite(int fd, const void* buffer, size_t count, off_t offset) override {
    look(buffer, count);
    return FaultyOs::callPwrite(fd, buffer, count, offset);
  }
  // Whether a write carried one of the texts.
  bool leaked() const { return leaked_; }

 private:
  void look(const void* buffer, size_t count) {
    const std::string_view bytes(static_cast<const char*>(buffer), count);
    for (const std::string& text : watched_) {
      leaked_ = leaked_ || bytes.find(text) != std::string_view::npos;
    }
  }

  std::vector<std::string> watched_;
  bool leaked_ = false;
};

}  // namespace talveron::testing
