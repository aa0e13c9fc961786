// The text of a masked entry (a password): a fixed buffer that is never reallocated, so no copy
// is left behind in freed memory, and that is wiped as soon as it is no longer needed.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace talveron {

class SecretText {
 public:
  // Room for the longest passphrase, in UTF-8 bytes (a typed password is at most a line).
  static constexpr size_t kCapacity = 1024;

  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { wipe(); }

  // Replaces the text; a longer one is cut at the capacity.
  void assign(std::string_view text);
  // Adds bytes at the end; false, and nothing added, when they do not fit.
  bool append(std::string_view bytes);
  // Takes back the last UTF-8 character (its lead byte and its continuation bytes).
  void dropLastCharacter();
  std::string_view view() const { return {bytes_.data(), size_}; }
  bool empty() const { return size_ == 0; }

  // Overwrites every byte of the buffer with zeros, in a way the compiler may not leave out.
  void wipe();

 private:
  std::array<char, kCapacity> bytes_{};
  size_t size_ = 0;
};

}  // namespace talveron
