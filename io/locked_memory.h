// The memory that holds plain cards while a sealed card file is open: kept out of swap where the
// limit on locked memory (RLIMIT_MEMLOCK, `ulimit -l`) allows, and wiped when it is freed.
//
// Nearly every byte lives on the heap: the card table, the entry being typed, the terminal
// library's copies of the screen and its output buffer, the C library's stdio buffers, printouts,
// an import's text and cards. The program binary therefore replaces the C library's malloc family
// (io/heap_replacement.cpp) with thin wrappers over the C library's own allocator that
//  - wipe every block before it is given back (always, sealed file or not), and
//  - once keepMemoryLocked() has been called, lock the heap's pages as the heap grows, and the
//    pages of each large block the C library maps by itself, before the block is handed out.
// The screen model lives on the main thread's stack, which keepMemoryLocked() locks from its top
// down to a fixed depth (deeper frames stay swappable). Blocks that map memory of their own
// (LockedBlock, libsodium's SecretBytes) lock themselves and say here when they could not.
//
// Locking the whole process instead (mlockall) does not fit a plain user's default limit of
// 8 MiB (bench/locked-memory.sh): MCL_CURRENT counts every mapping, the libraries' code included
// (7.5 of the 8 MiB, and it fails outright once the process is larger than the limit) and leaves
// what is mapped later unlocked; with MCL_FUTURE every later mapping must fit as well, so the key
// derivation's 256 MiB is refused and no sealed file opens. Only the heap, the stack window and
// the file buffers count here: under 1 MiB for a session on a 50-card file.
//
// What this does not do: it does not wipe popped stack frames (they are reused, and locked within
// the window), and it keeps nothing from root or from a process allowed to read this one's memory
// (ptrace); core dumps are off for the whole run (io/core_dumps.h). A build with the sanitizers
// keeps their own allocator: the heap is then neither locked nor wiped.
#pragma once

#include <cstddef>

// The address, thread and memory sanitizers bring allocators of their own, which the program's
// malloc family must not replace.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALVERON_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TALVERON_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace talveron {

// Whether this build's program has the malloc family of io/heap_replacement.cpp.
#ifdef TALVERON_SANITIZER_ALLOCATOR
inline constexpr bool kHeapReplaced = false;
#else
inline constexpr bool kHeapReplaced = true;
#endif

// From now on the memory of plain cards is kept locked: the heap as it is and as it grows, and the
// main thread's stack window. Called when a sealed card file is picked; calling again does
// nothing more. Whether everything could be locked is memoryLocked().
void keepMemoryLocked();

// False once any memory kept locked could not be locked (the limit is too low): plain cards may
// then reach swap. True while nothing is kept locked.
bool memoryLocked();

// A block with memory of its own could not be locked; counts only while memory is kept locked.
void reportUnlocked();

// The wrappers the program's malloc family calls (io/heap_replacement.cpp). Each has the
// C library's meaning; a block is wiped before it goes back.
namespace heap {
void* allocate(size_t size);
void* allocateZeroed(size_t count, size_t size);
// `alignment` a power of two.
void* allocateAligned(size_t alignment, size_t size);
void* reallocate(void* block, size_t size);
void release(void* block);
// The program's heap is these wrappers: keepMemoryLocked() locks it. Called once, at start.
bool install();
}  // namespace heap

}  // namespace talveron
