#include "seal/chunk_workers.h"

#include <algorithm>
#include <chrono>

#include "io/blocked_signals.h"

namespace talveron {
namespace {

constexpr unsigned kMaxWorkers = 3;
// How long a waiting thread spins before it sleeps: longer than the caller takes between two
// batches, shorter than anything a person notices.
constexpr auto kSpin = std::chrono::microseconds(500);

// Waits until `value` differs from `old`: spinning first, then sleeping.
template <class T>
void waitWhile(const std::atomic<T>& value, T old) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned spins = 0; value.load() == old; ++spins) {
    if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) {
      value.wait(old);
      return;
    }
    std::this_thread::yield();
  }
}

}  // namespace

ChunkWorkers::ChunkWorkers() {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1U);
  const unsigned workers = std::min(cores - 1, kMaxWorkers);
  withSignalsBlocked([this, workers] {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { serve(); });
    return 0;
  });
}

ChunkWorkers::~ChunkWorkers() {
  ending_ = true;
  ++batch_;
  batch_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ChunkWorkers::run(size_t count, const std::function<void(size_t)>& work) {
  work_ = &work;
  left_ = count;
  const uint32_t batch = batch_ + 1;
  claim_ = uint64_t{batch} << 32 | count;
  batch_ = batch;
  batch_.notify_all();
  take(batch);
  for (size_t left = left_; left != 0; left = left_) waitWhile(left_, left);
}

void ChunkWorkers::take(uint32_t batch) {
  for (uint64_t claim = claim_; claim >> 32 == batch && (claim & 0xffffffff) != 0;) {
    // Once a claim holds, the batch cannot end before its call returns: the work it reads is
    // this batch's.
    if (!claim_.compare_exchange_weak(claim, claim - 1)) continue;
    (*work_)(static_cast<size_t>((claim & 0xffffffff) - 1));
    if (--left_ == 0) left_.notify_all();
    claim = claim_;
  }
}

void ChunkWorkers::serve() {
  for (uint32_t seen = 0;;) {
    waitWhile(batch_, seen);
    seen = batch_;
    if (ending_) return;
    take(seen);
  }
}

}  // namespace talveron
