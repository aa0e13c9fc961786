// The payload of an age file: a 16-byte nonce, then the plain bytes in chunks of 64 KiB, each
// sealed with ChaCha20-Poly1305 under a key derived from the file key and the nonce. A chunk's
// nonce is its number and a flag that marks the last chunk, so chunks cannot be reordered,
// dropped or added, and the file cannot be cut short, without the reader noticing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "seal/secret.h"

namespace talveron {

// Seals plain bytes as they come. The output goes to the sink as sealed chunks; nothing plain
// is handed on.
class PayloadSealer {
 public:
  using Sink = std::function<void(std::string_view sealed)>;
  // Writes a fresh random nonce.
  PayloadSealer(const SecretBytes& fileKey, Sink sink);
  void write(std::string_view plain);
  // Writes the last chunk; for an empty payload that is one empty chunk.
  void finish();

 private:
  void sealChunk(const unsigned char* plain, size_t size, bool last);

  Sink sink_;
  SecretBytes key_;
  SecretBytes pending_;  // plain bytes not yet sealed, at most one chunk
  uint64_t counter_ = 0;
  std::string out_;
};

// Opens sealed bytes as they come; only the plain bytes of chunks that authenticate reach the
// sink, one chunk at a time, from memory that is wiped afterwards. Throws SealError.
class PayloadOpener {
 public:
  using Sink = std::function<void(const unsigned char* plain, size_t size)>;
  PayloadOpener(const SecretBytes& fileKey, Sink sink);
  void feed(std::string_view sealed);
  // The end of the file: opens the last chunk, refusing a payload that stops short.
  void finish();

 private:
  // Whether the chunk authenticates as the next one; its plain bytes reach the sink only when
  // `deliver` is set.
  bool openChunk(std::string_view sealed, bool last, bool deliver = true);
  // Opens a full chunk that more bytes follow; throws SealError when it does not authenticate.
  void openMiddleChunk(std::string_view chunk);

  Sink sink_;
  const SecretBytes& fileKey_;
  SecretBytes key_;
  bool keyed_ = false;
  std::string pending_;  // the nonce, or a chunk, not yet complete
  SecretBytes plain_;
  uint64_t counter_ = 0;
};

}  // namespace talveron
