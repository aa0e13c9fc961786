// scrypt (RFC 7914) with age's block size and parallelism (r = 8, p = 1), from OpenSSL's
// libcrypto. Its working memory, 128 * r * N bytes (256 MiB at log2 N = 18), is read in random
// order: it lives in huge pages where the system gives them, which makes the derivation about a
// quarter faster than in small pages, and it is wiped before it is given back, for what it holds
// is derived from the passphrase. bench/scrypt_bench.cpp sets it against libsodium's scrypt.
#pragma once

#include <string_view>

#include "seal/secret.h"

namespace talveron {

// The 32-byte key scrypt derives from `passphrase` and `salt` with N = 2^log2N. Throws
// std::bad_alloc when its memory cannot be had.
SecretBytes scrypt(std::string_view passphrase, std::string_view salt, int log2N);

}  // namespace talveron
