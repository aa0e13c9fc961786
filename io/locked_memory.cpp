#include "io/locked_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

// The C library's own allocator, under the names glibc exports for allocators that wrap it.
extern "C" {
void* __libc_malloc(size_t size);                      // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(size_t count, size_t size);        // NOLINT(bugprone-reserved-identifier)
void* __libc_memalign(size_t alignment, size_t size);  // NOLINT(bugprone-reserved-identifier)
void __libc_free(void* block);                         // NOLINT(bugprone-reserved-identifier)
}

namespace talveron {
namespace {

// How deep the main thread's stack is locked, from its top: the program's deepest paths use
// about a third of it.
constexpr size_t kStackWindow = 256 * 1024;
// The frames that make the stack's mapping reach the window's floor.
constexpr size_t kFrame = 16 * 1024;
// The C library's header in front of each block.
constexpr uintptr_t kBlockHeader = 2 * sizeof(size_t);

// The heap is the process's own, so its state is too: it lives here, at namespace scope, like
// the signal flags, and every access holds the mutex (the key derivation runs on a thread of its
// own, which allocates and frees as well).
struct MemoryState {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  bool installed = false;  // the program's malloc family is the wrappers below
  bool keeping = false;    // keepMemoryLocked() was called
  bool allLocked = true;
  uintptr_t bottom = 0;  // where the heap's area begins: the program break before the first block
  uintptr_t top = 0;     // the program break as last seen; locked up to there while keeping
};
constinit MemoryState state;

class Held {
 public:
  Held() { pthread_mutex_lock(&state.mutex); }
  ~Held() { pthread_mutex_unlock(&state.mutex); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

bool keepingHeap() {
  return state.keeping && state.installed;
}

uintptr_t programBreak() {
  return reinterpret_cast<uintptr_t>(sbrk(0));
}

// Locks the pages that hold [from, to), from when they are first touched; a refusal is
// remembered. Leaves errno as it was: a block handed out or freed does not change it.
void lockPages(uintptr_t from, uintptr_t to) {
  const auto page = static_cast<uintptr_t>(getpagesize());
  from &= ~(page - 1);
  to = (to + page - 1) & ~(page - 1);
  if (from >= to) return;
  const int saved = errno;
  // Page bounds are reckoned as numbers; the address goes back to the system only.
  void* start = reinterpret_cast<void*>(from);  // NOLINT(performance-no-int-to-ptr)
  if (mlock2(start, to - from, MLOCK_ONFAULT) != 0) state.allLocked = false;
  errno = saved;
}

// The heap's area grew (its new pages are locked) or was trimmed.
void followBreak() {
  const uintptr_t now = programBreak();
  if (now > state.top) lockPages(std::max(state.top, state.bottom), now);
  state.top = now;
}

// Before a block is handed out while the heap is kept locked: it lies in locked pages.
void lockHandedOut(void* block) {
  if (!keepingHeap() || block == nullptr) return;
  followBreak();
  const auto at = reinterpret_cast<uintptr_t>(block);
  if (at >= state.bottom && at < state.top) return;
  // A large block the C library mapped by itself: its own pages, unlocked again when it is
  // unmapped.
  lockPages(at - kBlockHeader, at + malloc_usable_size(block));
}

void noteBottom() {
  if (state.bottom == 0) state.bottom = programBreak();
}

// Writes into each page of frames down to `floor`, so that the stack's mapping reaches it.
[[gnu::noinline]] void reachDown(uintptr_t floor) {
  volatile char frame[kFrame];
  const auto page = static_cast<size_t>(getpagesize());
  for (size_t at = 0; at < kFrame; at += page) frame[at] = 0;
  if (reinterpret_cast<uintptr_t>(&frame[0]) > floor) reachDown(floor);
  // Read after the call, so the frame stays while the deeper ones are made.
  static_cast<void>(frame[0]);
}

// Locks the main thread's stack from its top down to the window's floor. A page below the floor
// is mapped first, so the part of the stack that grows stays apart from the locked part: a deep
// call never needs locked memory the limit may refuse.
void lockStackWindow() {
  pthread_attr_t attributes;
  void* lowest = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
    reportUnlocked();
    return;
  }
  pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  const uintptr_t top = reinterpret_cast<uintptr_t>(lowest) + size;
  const uintptr_t floor = top - std::min(kStackWindow, size / 2);
  reachDown(floor - static_cast<uintptr_t>(getpagesize()));
  const Held held;
  lockPages(floor, top);
}

void beforeFork() {
  pthread_mutex_lock(&state.mutex);
}
void afterForkInParent() {
  pthread_mutex_unlock(&state.mutex);
}
// The child has one thread, the one that forked and held the mutex.
void afterForkInChild() {
  pthread_mutex_init(&state.mutex, nullptr);
}

}  // namespace

void keepMemoryLocked() {
  {
    const Held held;
    if (state.keeping) return;
    state.keeping = true;
    if (state.installed) {
      state.top = state.bottom;
      followBreak();
    }
  }
  // Outside the mutex: finding the stack allocates.
  lockStackWindow();
}

bool memoryLocked() {
  const Held held;
  return state.allLocked;
}

void reportUnlocked() {
  const Held held;
  if (state.keeping) state.allLocked = false;
}

namespace heap {
namespace {

// A block from the C library's allocator, in locked pages while memory is kept locked.
template <class Allocate>
void* handOut(Allocate&& allocate) {
  const Held held;
  noteBottom();
  void* block = allocate();
  lockHandedOut(block);
  return block;
}

}  // namespace

void* allocate(size_t size) {
  return handOut([&] { return __libc_malloc(size); });
}

void* allocateZeroed(size_t count, size_t size) {
  return handOut([&] { return __libc_calloc(count, size); });
}

void* allocateAligned(size_t alignment, size_t size) {
  return handOut([&] { return __libc_memalign(alignment, size); });
}

void* reallocate(void* block, size_t size) {
  if (block == nullptr) return allocate(size);
  if (size == 0) {
    release(block);
    return nullptr;
  }
  const size_t held = malloc_usable_size(block);
  if (size <= held && size >= held / 2) {
    // It stays where it is; the bytes past its new end are given back, so they are wiped.
    explicit_bzero(static_cast<char*>(block) + size, held - size);
    const Held guard;
    lockHandedOut(block);
    return block;
  }
  // Moved by hand rather than by the C library, so the old place is wiped too.
  void* moved = allocate(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(size, held));
  release(block);
  return moved;
}

void release(void* block) {
  if (block == nullptr) return;
  const Held held;
  explicit_bzero(block, malloc_usable_size(block));
  __libc_free(block);
  if (keepingHeap()) followBreak();
}

bool install() {
  // Registered before any thread starts: a fork while another thread held the mutex would
  // leave the child's copy of it held for ever.
  pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
  const Held held;
  state.installed = true;
  return true;
}

}  // namespace heap

}  // namespace talveron
