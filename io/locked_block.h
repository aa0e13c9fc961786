// A block of memory for the bytes of a card file while they are read: kept out of swap where the
// limit on locked memory allows, left out of any core file, and wiped before it is given back, so
// the cards it held do not linger in memory another process may later be handed.
#pragma once

#include <cstddef>

namespace talveron {

class LockedBlock {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  explicit LockedBlock(size_t size);
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  ~LockedBlock();

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  char& operator[](size_t at) { return data_[at]; }
  char operator[](size_t at) const { return data_[at]; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  bool locked_ = false;
};

}  // namespace talveron
