// A few threads that open the chunks of a sealed payload side by side with the caller: a chunk
// takes about 40 microseconds to open, and one core alone opens more slowly than a disk or tmpfs
// gives the bytes. Between batches a worker waits spinning for a moment (the caller is reading
// the next block and writing the last one, which takes about as long), then sleeping; the
// workers end with the object.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace talveron {

class ChunkWorkers {
 public:
  // Threads besides the caller for the cores the machine has, three at most; none on one core.
  ChunkWorkers();
  ChunkWorkers(const ChunkWorkers&) = delete;
  ChunkWorkers& operator=(const ChunkWorkers&) = delete;
  ~ChunkWorkers();

  // Calls work(i) for every i below count, on the workers and the caller, and returns once every
  // call has returned. `work` must not throw.
  void run(size_t count, const std::function<void(size_t)>& work);

 private:
  void serve();
  // Takes calls of the batch `batch` until none is left.
  void take(uint32_t batch);

  std::vector<std::thread> threads_;
  // The batch number in the high half, how many of its calls are still to take in the low half
  // (they are taken from the last down): a worker late from a batch that is over cannot take a
  // call of the next one.
  std::atomic<uint64_t> claim_{0};
  std::atomic<uint32_t> batch_{0};  // what a waiting worker watches; changes with each batch
  std::atomic<bool> ending_{false};
  std::atomic<const std::function<void(size_t)>*> work_{nullptr};
  std::atomic<size_t> left_{0};  // calls of the batch not yet returned
};

}  // namespace talveron
