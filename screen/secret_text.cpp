/*
 * Fills and zeroes a fixed buffer; assign wipes before copying, so text must not view this same
 * object.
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

void SecretText::wipe() {
  explicit_bzero(bytes_.data(), bytes_.size());
  size_ = 0;
}

}  // namespace talveron
