/*
 * Keeps a password in a fixed buffer where size_ counts the bytes in use and never exceeds the
 * capacity.
 */
#include "screen/secret_text.h"

#include <string.h>  // explicit_bzero

#include <algorithm>

namespace talveron {

void SecretText::assign(std::string_view text) {
  wipe();
  size_ = std::min(text.size(), bytes_.size());
  std::copy_n(text.data(), size_, bytes_.data());
}

bool SecretText::append(std::string_view bytes) {
  // Adding the two sizes could wrap around; this subtraction cannot, since size_ stays within the
  // capacity.
  if (bytes.size() > bytes_.size() - size_) return false;
  std::copy_n(bytes.data(), bytes.size(), bytes_.data() + size_);
  size_ += bytes.size();
  return true;
}

void SecretText::dropLastCharacter() {
  while (size_ > 0) {
    const auto byte = static_cast<unsigned char>(bytes_[--size_]);
    bytes_[size_] = 0;
    if ((byte & 0xc0) != 0x80) return;
  }
}

void SecretText::wipe() {
  explicit_bzero(bytes_.data(), bytes_.size());
  size_ = 0;
}

}  // namespace talveron
