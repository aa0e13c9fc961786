// The payload of an age file: a 16-byte nonce, then the plain bytes in chunks of 64 KiB, each
// sealed with ChaCha20-Poly1305 under a key derived from the file key and the nonce. A chunk's
// nonce is its number and a flag that marks the last chunk, so chunks cannot be reordered,
// dropped or added, and the file cannot be cut short, without the reader noticing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "seal/chunk_workers.h"
#include "seal/secret.h"

namespace talveron {

// Chunks sealed or opened side by side (ChunkWorkers): as many as a block of the file's reads
// holds.
inline constexpr size_t kBatchChunks = 4;

// How many plain bytes a whole payload of `sealedSize` bytes (its nonce included) holds.
uint64_t plainSizeOf(uint64_t sealedSize);

// Seals plain bytes as they come. The output goes to the sink as sealed chunks, a few at a time;
// nothing plain is handed on.
class PayloadSealer {
 public:
  using Sink = std::function<void(std::string_view sealed)>;
  // Writes a fresh random nonce.
  PayloadSealer(const SecretBytes& fileKey, Sink sink);
  ~PayloadSealer();
  void write(std::string_view plain);
  // Writes the last chunk; for an empty payload that is one empty chunk.
  void finish();

 private:
  // Seals full chunks that more bytes follow, the next ones in order, and hands them on at once.
  void sealMiddleChunks(const std::array<const unsigned char*, kBatchChunks>& batch, size_t count);
  void sealChunk(const unsigned char* plain, size_t size, uint64_t number, bool last,
                 unsigned char* sealed) const;

  Sink sink_;
  SecretBytes key_;
  SecretBytes pending_;  // plain bytes not yet sealed, at most one chunk
  uint64_t counter_ = 0;
  std::string out_;
  std::unique_ptr<ChunkWorkers> workers_;  // started at the first batch of more than one chunk
};

// Opens sealed bytes as they come; only the plain bytes of chunks that authenticate reach the
// sink, one chunk at a time, from memory that is wiped afterwards. Without a sink nothing is
// decrypted: each chunk's tag is checked, which is all a check of a file just written needs (the
// chunks that authenticate under its fresh key, in order and to the last, are the ones that were
// sealed) and takes about a third of the time. Throws SealError.
class PayloadOpener {
 public:
  using Sink = std::function<void(const unsigned char* plain, size_t size)>;
  PayloadOpener(const SecretBytes& fileKey, Sink sink);
  ~PayloadOpener();
  void feed(std::string_view sealed);
  // The end of the file: opens the last chunk, refusing a payload that stops short.
  void finish();

 private:
  using Batch = std::array<std::string_view, kBatchChunks>;

  // Opens full chunks that more bytes follow, the next ones in order, and hands their plain
  // bytes to the sink in order; throws SealError at the first that does not authenticate.
  void openMiddleChunks(const Batch& batch, size_t count);
  // Whether the chunk authenticates as chunk `number`, the last one or not; its plain bytes go
  // to `plain`, unless that is null, when nothing is decrypted.
  bool openChunkAs(std::string_view sealed, uint64_t number, bool last, unsigned char* plain) const;

  Sink sink_;
  const SecretBytes& fileKey_;
  SecretBytes key_;
  bool keyed_ = false;
  std::string pending_;  // the nonce, or a chunk, not yet complete
  SecretBytes plain_;    // the plain bytes of a batch, wiped once they are handed on
  uint64_t counter_ = 0;
  std::unique_ptr<ChunkWorkers> workers_;  // started at the first batch of more than one chunk
};

}  // namespace talveron
