// A block of memory for secret bytes (a card file while it is read, the working memory of a key
// derivation): kept out of swap where the limit on locked memory allows, left out of any core
// file, and wiped before it is given back, so what it held does not linger in memory another
// process may later be handed.
#pragma once

#include <cstddef>

namespace talveron {

// Huge pages (2 MiB, where the system gives them to a process that asks) spare a block of many
// megabytes read in random order most of its page faults and address translation misses.
enum class PageSize { kSmall, kHuge };

// Whether a block that could not be locked is said (once, with every other one): a block of the
// cards is, one whose lock is a bonus beyond what the limit is meant to hold is not.
enum class IfUnlocked { kSaid, kUnsaid };

class LockedBlock {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  explicit LockedBlock(size_t size, PageSize pages = PageSize::kSmall,
                       IfUnlocked unlocked = IfUnlocked::kSaid);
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
