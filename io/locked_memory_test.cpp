// The wrappers behind the program's malloc family wipe every byte they take back: a block freed,
// the old place of a block a reallocation moved, the end a reallocation cut off. The freed bytes
// are read right after the free, before anything else is allocated, while the allocator still
// keeps them mapped.
#include "io/locked_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <functional>
#include <string>

namespace talveron {
namespace {

// The allocator's own pointers go over the first bytes of a freed block (and the last ones are the
// next block's header).
constexpr size_t kAllocatorsOwn = 32;

// Copies the bytes of `block` from `from` on into `bytes`, which was made beforehand: an
// allocation now could be handed the very block that was freed.
void copyBytes(const void* block, size_t from, std::string& bytes) {
  const volatile char* at = static_cast<const volatile char*>(block);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = at[from + i];
}

struct GivingBack {
  const char* what;
  size_t size;
  // Gives the block (filled with 'c') back in some way; returns where the kept bytes are now, or
  // nullptr.
  std::function<void*(void*)> giveBack;
  size_t wipedFrom;  // the block's bytes from here on must be zero
  size_t keptBytes;  // how many of its bytes the new place holds
};

TEST(HeapWrappers, EveryByteGivenBackIsWiped) {
  if (!kHeapReplaced) GTEST_SKIP() << "a sanitizer's allocator stands in for the C library's";
  const GivingBack cases[] = {
      {"a small block freed", 64, [](void* b) { return heap::release(b), nullptr; }, kAllocatorsOwn,
       0},
      {"a larger block freed", 4000, [](void* b) { return heap::release(b), nullptr; },
       kAllocatorsOwn, 0},
      {"a block moved to grow", 64, [](void* b) { return heap::reallocate(b, 8192); },
       kAllocatorsOwn, 64},
      {"a block cut short where it is", 1000, [](void* b) { return heap::reallocate(b, 600); }, 600,
       600},
  };
  for (const GivingBack& giving : cases) {
    SCOPED_TRACE(giving.what);
    void* block = heap::allocate(giving.size);
    ASSERT_NE(block, nullptr);
    const size_t held = malloc_usable_size(block);
    std::memset(block, 'c', held);
    // Up to the size asked for: a freed block's last bytes are the next block's header.
    std::string wiped(giving.size - giving.wipedFrom, '?');
    std::string kept(giving.keptBytes, '?');
    void* now = giving.giveBack(block);
    copyBytes(block, giving.wipedFrom, wiped);
    if (now != nullptr) {
      copyBytes(now, 0, kept);
      heap::release(now);
    }
    EXPECT_EQ(wiped, std::string(giving.size - giving.wipedFrom, '\0'));
    EXPECT_EQ(kept, std::string(giving.keptBytes, 'c'));
  }
}

TEST(HeapWrappers, ZeroedAndAlignedBlocksAreWhatTheyAsk) {
  if (!kHeapReplaced) GTEST_SKIP() << "a sanitizer's allocator stands in for the C library's";
  auto* zeroed = static_cast<char*>(heap::allocateZeroed(100, 3));
  ASSERT_NE(zeroed, nullptr);
  std::string bytes(300, '?');
  copyBytes(zeroed, 0, bytes);
  EXPECT_EQ(bytes, std::string(300, '\0'));
  heap::release(zeroed);
  void* aligned = heap::allocateAligned(4096, 10);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0U);
  heap::release(aligned);
  // What the C library does with a size of zero.
  EXPECT_EQ(heap::reallocate(heap::allocate(10), 0), nullptr);
}

}  // namespace
}  // namespace talveron
