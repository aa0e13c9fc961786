/*
 * Keeps a growable byte buffer in libsodium's guarded memory and wipes bytes as they are dropped.
 * The filling constructors, append and clear all go through resize, which asks reserve for room;
 * only reserve allocates, and release gives the buffer back. The bytes between size_ and capacity_
 * stay zero, so growing within the capacity needs no clearing.
 */
#include "seal/secret.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "io/locked_memory.h"

namespace talveron {

void requireSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be started");
}

SecretBytes::SecretBytes(size_t size) {
  resize(size);
}

SecretBytes::SecretBytes(const void* bytes, size_t size) {
  append(bytes, size);
}

// The source is left null and empty, so its destructor returns early and the buffer is freed once.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void SecretBytes::release() {
  if (data_ == nullptr) return;
  sodium_memzero(data_, capacity_);
  sodium_munlock(data_, capacity_);
  sodium_free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

void SecretBytes::reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  requireSodium();
  // Growing by half again keeps a file that grows by appends from being copied once per append.
  const size_t grown = std::max(capacity, capacity_ + capacity_ / 2);
  auto* fresh = static_cast<unsigned char*>(sodium_malloc(grown));
  if (fresh == nullptr) throw std::bad_alloc();
  // sodium_malloc locks quietly; locking again tells whether the limit allowed it.
  if (sodium_mlock(fresh, grown) != 0) reportUnlocked();
  // sodium_malloc fills new memory with a non-zero pattern; resize promises zeros.
  std::memset(fresh, 0, grown);
  if (size_ > 0) std::memcpy(fresh, data_, size_);
  // release() sets size_ to 0, so the size is saved first.
  const size_t size = size_;
  release();
  data_ = fresh;
  size_ = size;
  capacity_ = grown;
}

void SecretBytes::resize(size_t size) {
  reserve(size);
  // Shrinking from 10 to 4 wipes 6 bytes; growing back to 10 then shows zeros there.
  if (size < size_) sodium_memzero(data_ + size, size_ - size);
  size_ = size;
}

void SecretBytes::append(const void* bytes, size_t count) {
  if (count == 0) return;
  const size_t old = size_;
  resize(old + count);
  std::memcpy(data_ + old, bytes, count);
}

void SecretBytes::clear() {
  resize(0);
}

}  // namespace talveron
