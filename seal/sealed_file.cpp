#include "seal/sealed_file.h"

#include <signal.h>
#include <sodium.h>

#include <optional>
#include <vector>

namespace talveron {
namespace {

// The state lives in a SecretBytes of its exact size, which keeps the alignment it needs.
crypto_onetimeauth_state* digestState(SecretBytes& state) {
  return reinterpret_cast<crypto_onetimeauth_state*>(state.data());
}

}  // namespace

SealedFileReader::SealedFileReader(InputFile& file) : file_(file) {
  // An armored file is told by its first bytes; from then on it is read through the armor.
  if (startsArmored(file_.buffered().substr(0, 256))) armor_.emplace();
  std::string bytes;
  for (;;) {
    const std::optional<SealHeader> header = parseHeader(bytes);
    if (header) {
      header_ = *header;
      start_ = bytes.substr(header->text.size());
      return;
    }
    if (!readMore(bytes)) {
      throw SealError{SealFailure::kNotSealed, "not a sealed card file: it is cut short"};
    }
  }
}

bool SealedFileReader::readMore(std::string& out) {
  const std::string_view block = file_.buffered();
  if (block.empty()) {
    if (armor_) armor_->finish();
    return false;
  }
  const size_t take = std::min<size_t>(block.size(), 4096);
  if (armor_) {
    armor_->feed(block.substr(0, take), out);
  } else {
    out.append(block.substr(0, take));
  }
  file_.skip(take);
  return true;
}

void SealedFileReader::readPayload(const SealKey& key, const PayloadOpener::Sink& sink) {
  PayloadOpener opener(key.fileKey, sink);
  opener.feed(start_);
  if (armor_) {
    for (std::string decoded; readMore(decoded); decoded.clear()) opener.feed(decoded);
  } else {
    // The chunks are opened where the file's own buffer holds them, without a copy.
    for (std::string_view block = file_.buffered(); !block.empty(); block = file_.buffered()) {
      opener.feed(block);
      file_.skip(block.size());
    }
  }
  opener.finish();
}

HeaderInMaking::HeaderInMaking(const SecretBytes& fileKey, std::string_view passphrase,
                               int workFactor)
    : size_(sealHeaderSize(workFactor)) {
  requireSodium();
  // Signals stay with the main thread, which alone acts on them; the new thread starts with
  // every signal blocked.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  // std::async throws when it cannot start a thread; without the restore this thread would go on
  // with its signals blocked.
  try {
    making_ = std::async(std::launch::async, [&fileKey, passphrase, workFactor] {
      return sealHeader(fileKey, passphrase, workFactor);
    });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

HeaderInMaking::~HeaderInMaking() {
  // Once text() has taken the result the future is no longer valid, and waiting on it would be
  // undefined.
  if (making_.valid()) making_.wait();
}

const std::string& HeaderInMaking::text() {
  // get() can be called only once, so later calls answer from text_.
  if (making_.valid()) text_ = making_.get();
  return text_;
}

PlainDigest::PlainDigest()
    : key_(crypto_onetimeauth_KEYBYTES), state_(sizeof(crypto_onetimeauth_state)) {
  requireSodium();
  randombytes_buf(key_.data(), key_.size());
  crypto_onetimeauth_init(digestState(state_), key_.data());
}

PlainDigest::PlainDigest(const SecretBytes& key)
    : key_(key.data(), key.size()), state_(sizeof(crypto_onetimeauth_state)) {
  crypto_onetimeauth_init(digestState(state_), key_.data());
}

PlainDigest PlainDigest::sameKeyAs(const PlainDigest& other) {
  return PlainDigest(other.key_);
}

void PlainDigest::add(const unsigned char* bytes, size_t size) {
  crypto_onetimeauth_update(digestState(state_), bytes, size);
}

std::string PlainDigest::finish() {
  std::string digest(crypto_onetimeauth_BYTES, '\0');
  // This uses up the state: neither add nor finish may follow.
  crypto_onetimeauth_final(digestState(state_), reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

}  // namespace talveron
