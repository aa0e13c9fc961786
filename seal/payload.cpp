#include "seal/payload.h"

#include <sodium.h>

#include <array>
#include <memory>

#include "seal/age_format.h"

namespace talveron {
namespace {

constexpr size_t kSealedChunkSize = kChunkSize + kTagSize;
using ChunkNonce = std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES>;

// The chunk number, big-endian in the first 11 bytes, and the last-chunk flag.
ChunkNonce chunkNonce(uint64_t counter, bool last) {
  ChunkNonce nonce{};
  for (int i = 10; i >= 3; --i) {
    nonce[static_cast<size_t>(i)] = static_cast<unsigned char>(counter & 0xff);
    counter >>= 8;
  }
  nonce[11] = last ? 1 : 0;
  return nonce;
}

[[noreturn]] void refuse(SealFailure failure, const char* message) {
  throw SealError{failure, message};
}

}  // namespace

uint64_t plainSizeOf(uint64_t sealedSize) {
  if (sealedSize <= kPayloadNonceSize + kTagSize) return 0;
  const uint64_t chunks = sealedSize - kPayloadNonceSize;
  return chunks - kTagSize * ((chunks + kSealedChunkSize - 1) / kSealedChunkSize);
}

PayloadSealer::PayloadSealer(const SecretBytes& fileKey, Sink sink) : sink_(std::move(sink)) {
  requireSodium();
  std::string nonce(kPayloadNonceSize, '\0');
  randombytes_buf(nonce.data(), nonce.size());
  key_ = deriveKey(fileKey, nonce, "payload");
  pending_.resize(kChunkSize);
  pending_.resize(0);
  sink_(nonce);
}

PayloadSealer::~PayloadSealer() = default;

void PayloadSealer::write(std::string_view plain) {
  // A full chunk waits until more bytes come: only then is it known not to be the last. Chunks
  // that lie whole in `plain`, with bytes after them, are sealed where they are. They are sealed
  // a batch at a time.
  std::array<const unsigned char*, kBatchChunks> batch{};
  size_t count = 0;
  if (!pending_.empty() || plain.size() <= kChunkSize) {
    const size_t take = std::min(plain.size(), kChunkSize - pending_.size());
    pending_.append(plain.data(), take);
    plain.remove_prefix(take);
    if (plain.empty()) return;
    batch[count++] = pending_.data();
  }
  while (plain.size() > kChunkSize) {
    batch[count++] = reinterpret_cast<const unsigned char*>(plain.data());
    plain.remove_prefix(kChunkSize);
    if (count == batch.size()) {
      sealMiddleChunks(batch, count);
      count = 0;
    }
  }
  sealMiddleChunks(batch, count);
  pending_.clear();
  pending_.append(plain.data(), plain.size());
}

void PayloadSealer::finish() {
  out_.resize(pending_.size() + kTagSize);
  sealChunk(pending_.data(), pending_.size(), counter_++, true,
            reinterpret_cast<unsigned char*>(out_.data()));
  pending_.clear();
  sink_(out_);
}

void PayloadSealer::sealMiddleChunks(const std::array<const unsigned char*, kBatchChunks>& batch,
                                     size_t count) {
  if (count == 0) return;
  out_.resize(count * kSealedChunkSize);
  const auto seal = [&](size_t i) {
    sealChunk(batch[i], kChunkSize, counter_ + i, false,
              reinterpret_cast<unsigned char*>(out_.data()) + i * kSealedChunkSize);
  };
  if (count == 1) {
    seal(0);
  } else {
    if (!workers_) workers_ = std::make_unique<ChunkWorkers>();
    workers_->run(count, seal);
  }
  counter_ += count;
  sink_(out_);
}

void PayloadSealer::sealChunk(const unsigned char* plain, size_t size, uint64_t number, bool last,
                              unsigned char* sealed) const {
  const ChunkNonce nonce = chunkNonce(number, last);
  crypto_aead_chacha20poly1305_ietf_encrypt(sealed, nullptr, plain, size, nullptr, 0, nullptr,
                                            nonce.data(), key_.data());
}

PayloadOpener::PayloadOpener(const SecretBytes& fileKey, Sink sink)
    : sink_(std::move(sink)), fileKey_(fileKey), plain_(sink_ ? kChunkSize : 0) {
  pending_.reserve(kSealedChunkSize);
}

PayloadOpener::~PayloadOpener() = default;

void PayloadOpener::feed(std::string_view sealed) {
  if (!keyed_) {
    const size_t take = std::min(sealed.size(), kPayloadNonceSize - pending_.size());
    pending_.append(sealed.substr(0, take));
    sealed.remove_prefix(take);
    if (pending_.size() < kPayloadNonceSize) return;
    key_ = deriveKey(fileKey_, pending_, "payload");
    pending_.clear();
    keyed_ = true;
  }
  // A full chunk is opened once a byte after it has come: only then is it known not to be the
  // last one. A chunk split between two feeds is put together in pending_; every other chunk is
  // opened where the caller holds it. They are opened a batch at a time.
  Batch batch;
  size_t count = 0;
  if (!pending_.empty()) {
    const size_t take = std::min(sealed.size(), kSealedChunkSize - pending_.size());
    pending_.append(sealed.substr(0, take));
    sealed.remove_prefix(take);
    if (sealed.empty()) return;
    batch[count++] = pending_;
  }
  while (sealed.size() > kSealedChunkSize) {
    batch[count++] = sealed.substr(0, kSealedChunkSize);
    sealed.remove_prefix(kSealedChunkSize);
    if (count == batch.size()) {
      openMiddleChunks(batch, count);
      count = 0;
    }
  }
  openMiddleChunks(batch, count);
  pending_.clear();
  pending_.append(sealed);
}

void PayloadOpener::openMiddleChunks(const Batch& batch, size_t count) {
  if (count == 0) return;
  if (sink_ && plain_.size() < count * kChunkSize) plain_.resize(batch.size() * kChunkSize);
  std::array<bool, kBatchChunks> opened{};
  const auto open = [&](size_t i) {
    opened[i] = openChunkAs(batch[i], counter_ + i, false,
                            sink_ ? plain_.data() + i * kChunkSize : nullptr);
  };
  if (count == 1) {
    open(0);
  } else {
    if (!workers_) workers_ = std::make_unique<ChunkWorkers>();
    workers_->run(count, open);
  }
  // Whatever ends the delivery, the batch's plain bytes are wiped.
  struct Wipe {
    unsigned char* plain;
    size_t size;
    ~Wipe() { sodium_memzero(plain, size); }
  } wipe{plain_.data(), sink_ ? count * kChunkSize : 0};
  for (size_t i = 0; i < count; ++i) {
    if (!opened[i]) {
      if (openChunkAs(batch[i], counter_, true, nullptr)) {
        refuse(SealFailure::kTrailingData, "the sealed file has data after its end");
      }
      refuse(SealFailure::kDamaged, "the sealed file is damaged or was changed");
    }
    ++counter_;
    if (sink_) sink_(plain_.data() + i * kChunkSize, kChunkSize);
  }
}

void PayloadOpener::finish() {
  if (!keyed_ || pending_.size() < kTagSize) {
    refuse(SealFailure::kTruncated, "the sealed file is cut short");
  }
  const size_t size = pending_.size() - kTagSize;
  if (!openChunkAs(pending_, counter_, true, sink_ ? plain_.data() : nullptr)) {
    // A full chunk that opens as one in the middle: the chunks after it are missing.
    if (pending_.size() == kSealedChunkSize && openChunkAs(pending_, counter_, false, nullptr)) {
      refuse(SealFailure::kTruncated, "the sealed file is cut short");
    }
    refuse(SealFailure::kDamaged, "the sealed file is damaged or was changed");
  }
  // An empty last chunk is allowed only as the whole of an empty payload.
  if (size == 0 && counter_ > 0) {
    refuse(SealFailure::kDamaged, "the sealed file ends with an empty chunk");
  }
  ++counter_;
  pending_.clear();
  if (sink_ && size > 0) {
    sink_(plain_.data(), size);
    sodium_memzero(plain_.data(), size);
  }
}

bool PayloadOpener::openChunkAs(std::string_view sealed, uint64_t number, bool last,
                                unsigned char* plain) const {
  if (sealed.size() < kTagSize) return false;
  const ChunkNonce nonce = chunkNonce(number, last);
  const size_t size = sealed.size() - kTagSize;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  // The tag is checked before anything is decrypted: a chunk that fails leaves nothing. Given
  // nowhere to put plain bytes, libsodium checks the tag and decrypts nothing.
  return crypto_aead_chacha20poly1305_ietf_decrypt_detached(
             plain, nullptr, bytes, size, bytes + size, nullptr, 0, nonce.data(), key_.data()) == 0;
}

}  // namespace talveron
