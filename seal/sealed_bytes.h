// A whole sealed file held in memory: sealing bytes under a key, and opening a file's bytes with
// a passphrase.
#pragma once

#include <string>
#include <string_view>

#include "seal/age_format.h"
#include "seal/secret.h"

namespace talveron {

// The header of `key`, a fresh payload nonce and the sealed chunks of `plain`.
std::string sealBytes(const SealKey& key, std::string_view plain);

// Opens a sealed file's bytes: the plain bytes and, in `key` when given, what resealing needs.
// Throws SealError; nothing is handed out unless the whole file opens.
SecretBytes openBytes(std::string_view sealed, std::string_view passphrase, SealKey* key = nullptr);

}  // namespace talveron
