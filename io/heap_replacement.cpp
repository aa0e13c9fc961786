// The program's malloc family, which every allocation of the process goes through (operator new,
// the terminal library, stdio and every other library): the C library's own allocator behind the
// wrappers of io/locked_memory.h, which wipe each block before it goes back and keep the heap
// locked while a sealed card file is open. Only the program binary is built with it. Under the
// address, thread or memory sanitizer the sanitizer's allocator stays, and the heap is neither
// locked nor wiped.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "io/locked_memory.h"

#ifndef TALVERON_SANITIZER_ALLOCATOR

namespace {

[[maybe_unused]] const bool kInstalled = talveron::heap::install();

bool isPowerOfTwo(size_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

size_t pageSize() {
  return static_cast<size_t>(getpagesize());
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
  return talveron::heap::allocate(size);
}

void free(void* block) noexcept {
  talveron::heap::release(block);
}

void* calloc(size_t count, size_t size) noexcept {
  return talveron::heap::allocateZeroed(count, size);
}

void* realloc(void* block, size_t size) noexcept {
  return talveron::heap::reallocate(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
  return talveron::heap::allocateAligned(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return talveron::heap::allocateAligned(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  void* made = talveron::heap::allocateAligned(alignment, size);
  if (made == nullptr) return ENOMEM;
  *block = made;
  return 0;
}

void* valloc(size_t size) noexcept {
  return talveron::heap::allocateAligned(pageSize(), size);
}

void* pvalloc(size_t size) noexcept {
  const size_t page = pageSize();
  if (size > SIZE_MAX - page) {
    errno = ENOMEM;
    return nullptr;
  }
  return talveron::heap::allocateAligned(page, (size + page - 1) / page * page);
}

}  // extern "C"

#endif  // TALVERON_SANITIZER_ALLOCATOR
