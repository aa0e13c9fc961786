#include "seal/chunk_workers.h"

#include <atomic>
#include <vector>

#include "gtest/gtest.h"

namespace talveron {
namespace {

// Every call of every batch is made exactly once, and each batch is over when run returns, also
// when batches follow each other faster than a worker wakes.
TEST(ChunkWorkers, EachBatchRunsEveryCallOnceBeforeRunReturns) {
  ChunkWorkers workers;
  for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{4}, size_t{100}}) {
    SCOPED_TRACE(count);
    for (int batch = 0; batch < 2000; ++batch) {
      std::vector<std::atomic<int>> calls(count);
      workers.run(count, [&calls](size_t i) { ++calls[i]; });
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "call " << i;
    }
  }
}

}  // namespace
}  // namespace talveron
