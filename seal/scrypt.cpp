#include "seal/scrypt.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "io/locked_block.h"

namespace talveron {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr uint32_t kBlockSize = 8;    // r
constexpr uint32_t kParallelism = 1;  // p
constexpr size_t kKeySize = 32;

// What precedes every block handed to libcrypto: how to give it back.
struct alignas(16) BlockHeader {
  size_t size;           // the bytes asked for
  LockedBlock* mapping;  // a large block's own mapping; null for a small block from malloc
};

BlockHeader* headerOf(void* block) {
  return static_cast<BlockHeader*>(block) - 1;
}

// A block of a huge page or more (scrypt's working memory) gets a mapping of its own, starting
// on a huge page's boundary so that every 2 MiB of it can be one page. The mapping is one huge
// page longer than the block: the boundary lies at least one small page past the mapping's
// start, which leaves room for the header in front of the block. Its lock is had only where the
// limit on locked memory has room for 256 MiB beyond the cards (root, or a raised limit), so a
// plain user's limit is not said to be too low for it.
void* allocateMapped(size_t size) {
  LockedBlock* mapping = nullptr;
  try {
    mapping = new LockedBlock(size + kHugePage, PageSize::kHuge, IfUnlocked::kUnsaid);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const auto start = reinterpret_cast<uintptr_t>(mapping->data());
  const size_t boundary = ((start + kHugePage) & ~(kHugePage - 1)) - start;
  auto* header = reinterpret_cast<BlockHeader*>(mapping->data() + boundary) - 1;
  *header = {size, mapping};
  return header + 1;
}

void* allocate(size_t size, const char* /*file*/, int /*line*/) {
  if (size >= kHugePage) return allocateMapped(size);
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  *header = {size, nullptr};
  return header + 1;
}

// Every block is wiped before it is given back, small ones too: libcrypto keeps the passphrase
// and the states of its hashes in them.
void release(void* block, const char* /*file*/, int /*line*/) {
  if (block == nullptr) return;
  BlockHeader* header = headerOf(block);
  if (header->mapping != nullptr) {
    delete header->mapping;  // wipes the whole mapping, this header included
    return;
  }
  sodium_memzero(block, header->size);
  std::free(header);
}

void* reallocate(void* block, size_t size, const char* file, int line) {
  if (block == nullptr) return allocate(size, file, line);
  if (size == 0) {
    release(block, file, line);
    return nullptr;
  }
  void* moved = allocate(size, file, line);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(size, headerOf(block)->size));
  release(block, file, line);
  return moved;
}

// Once per process, before libcrypto's first allocation (it refuses an allocator after that, and
// scrypt then runs in small pages): the allocator above, and no configuration file read, so
// nothing from outside decides what libcrypto loads.
void startLibcrypto() {
  static const bool started = [] {
    CRYPTO_set_mem_functions(allocate, reallocate, release);
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  }();
  if (!started) throw std::runtime_error("libcrypto could not be started");
}

using KdfContext = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;

KdfContext scryptContext() {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "SCRYPT", nullptr);
  KdfContext context(kdf == nullptr ? nullptr : EVP_KDF_CTX_new(kdf), &EVP_KDF_CTX_free);
  EVP_KDF_free(kdf);  // the context holds a reference of its own
  if (!context) throw std::runtime_error("libcrypto has no scrypt");
  return context;
}

}  // namespace

SecretBytes scrypt(std::string_view passphrase, std::string_view salt, int log2N) {
  startLibcrypto();
  const KdfContext context = scryptContext();
  // libcrypto copies both into memory of its own; it takes them through non-const pointers.
  char* passphraseBytes = const_cast<char*>(passphrase.data());
  char* saltBytes = const_cast<char*>(salt.data());
  uint64_t n = uint64_t{1} << log2N;
  uint32_t r = kBlockSize;
  uint32_t p = kParallelism;
  // The work factors a header may ask for are bounded where it is read.
  uint64_t maxMemory = std::numeric_limits<uint64_t>::max();
  const OSSL_PARAM parameters[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, passphraseBytes,
                                        passphrase.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltBytes, salt.size()),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &p),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maxMemory),
      OSSL_PARAM_construct_end()};
  SecretBytes key(kKeySize);
  if (EVP_KDF_derive(context.get(), key.data(), key.size(), parameters) != 1) {
    throw std::bad_alloc();  // with these parameters scrypt fails only for want of memory
  }
  return key;
}

}  // namespace talveron
