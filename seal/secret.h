// Bytes that must not leak: passphrases, keys and the plain card file. They live in memory from
// libsodium's guarded allocator, are locked against swapping where the limit on locked memory
// allows it (a refusal is reported to io/locked_memory.h), and are wiped when they are released
// or moved away from.
#pragma once

#include <cstddef>
#include <string_view>

namespace talveron {

class SecretBytes {
 public:
  SecretBytes() = default;
  // `size` zero bytes.
  explicit SecretBytes(size_t size);
  SecretBytes(const void* bytes, size_t size);
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { release(); }

  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }

  // Grows or shrinks to `size`, keeping what fits; new bytes are zero. Growing moves the bytes
  // into a larger allocation and wipes the old one.
  void resize(size_t size);
  void append(const void* bytes, size_t count);
  // Size 0; the bytes that were held are wiped.
  void clear();

 private:
  void release();
  void reserve(size_t capacity);

  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Starts libsodium; a machine where it cannot start (no source of random bytes) ends the
// program with a report.
void requireSodium();

}  // namespace talveron
