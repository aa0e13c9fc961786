// Sealed files made and opened whole in memory, for the tests and the benchmarks: a new key,
// sealing bytes under it, and opening a file's bytes with a passphrase.
#pragma once

#include <string>
#include <string_view>

#include "seal/age_format.h"
#include "seal/secret.h"

namespace talveron {

// A new random file key under a new header with a fresh random salt.
SealKey newSealKey(std::string_view passphrase, int workFactor = kDefaultWorkFactor);

// The header of `key`, a fresh payload nonce and the sealed chunks of `plain`.
std::string sealBytes(const SealKey& key, std::string_view plain);

// Opens a sealed file's bytes: the plain bytes and, in `key` when given, what resealing needs.
// Throws SealError; nothing is handed out unless the whole file opens.
SecretBytes openBytes(std::string_view sealed, std::string_view passphrase, SealKey* key = nullptr);

}  // namespace talveron
