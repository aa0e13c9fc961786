#include "seal/sealed_file.h"

#include <sodium.h>

#include <optional>
#include <vector>

namespace talveron {
namespace {

constexpr size_t kReadBlock = 256 * 1024;

}  // namespace

SealedFileReader::SealedFileReader(InputFile& file) : file_(file) {
  std::string bytes;
  std::vector<char> block(4096);
  for (;;) {
    const std::optional<SealHeader> header = parseHeader(bytes);
    if (header) {
      header_ = *header;
      start_ = bytes.substr(header->text.size());
      return;
    }
    const size_t got = file_.readBlock(block.data(), block.size());
    if (got == 0)
      throw SealError{SealFailure::kNotSealed, "not a sealed card file: it is cut short"};
    bytes.append(block.data(), got);
  }
}

void SealedFileReader::readPayload(const SealKey& key, const PayloadOpener::Sink& sink) {
  PayloadOpener opener(key.fileKey, sink);
  opener.feed(start_);
  std::vector<char> block(kReadBlock);
  for (;;) {
    const size_t got = file_.readBlock(block.data(), block.size());
    if (got == 0) break;
    opener.feed(std::string_view(block.data(), got));
  }
  opener.finish();
}

static_assert(sizeof(crypto_generichash_state) <= 384);

PlainDigest::PlainDigest() {
  requireSodium();
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_), nullptr, 0, 32);
}

void PlainDigest::add(const unsigned char* bytes, size_t size) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_), bytes, size);
}

std::string PlainDigest::finish() {
  std::string digest(32, '\0');
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_),
                           reinterpret_cast<unsigned char*>(digest.data()), digest.size());
  return digest;
}

}  // namespace talveron
