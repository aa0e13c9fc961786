#include "io/locked_block.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "io/locked_memory.h"

namespace talveron {

LockedBlock::LockedBlock(size_t size, PageSize pages, IfUnlocked unlocked) : size_(size) {
  if (size_ == 0) return;
  void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(memory);
  // All best effort: a limit on locked memory that is too small leaves the block swappable, and
  // transparent huge pages turned off leave it in small pages. Huge pages are asked for before
  // the lock, which brings every page in.
  if (pages == PageSize::kHuge) ::madvise(data_, size_, MADV_HUGEPAGE);
  ::madvise(data_, size_, MADV_DONTDUMP);
  locked_ = ::mlock(data_, size_) == 0;
  if (!locked_ && unlocked == IfUnlocked::kSaid) reportUnlocked();
}

LockedBlock::~LockedBlock() {
  if (data_ == nullptr) return;
  ::explicit_bzero(data_, size_);
  if (locked_) ::munlock(data_, size_);
  ::munmap(data_, size_);
}

}  // namespace talveron
