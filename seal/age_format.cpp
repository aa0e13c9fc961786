/*
 * Reads, makes and opens the header that carries a file key wrapped under a passphrase. On
 * opening, parseHeader checks the layout and collects the fields without the passphrase;
 * unlockHeader then runs scrypt, unwraps the file key and checks the MAC keyed from it. On
 * sealing, sealHeader goes the other way with a fresh salt. Both directions share wrapKey and
 * macOf, so changing either would leave files already sealed unreadable. A header that breaks the
 * format is thrown as a SealError, while one that merely ends too soon gives nothing.
 */
#include "seal/age_format.h"

#include <sodium.h>

#include <array>
#include <vector>

#include "seal/scrypt.h"

namespace talveron {
namespace {

constexpr std::string_view kVersionLine = "age-encryption.org/v1";
constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
// The 16-byte file key plus the cipher's 16-byte tag: 32 bytes, which unpadded base64 writes as 43
// characters.
constexpr size_t kWrappedKeySize = kFileKeySize + crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr size_t kMacSize = crypto_auth_hmacsha256_BYTES;
constexpr size_t kSaltSize = 16;
constexpr size_t kBodyLineColumns = 64;
// A header longer than this is not one this program wrote or can use.
constexpr size_t kMaxHeaderSize = 64 * 1024;

[[noreturn]] void refuse(SealFailure failure, std::string message) {
  throw SealError{failure, std::move(message)};
}

[[noreturn]] void malformed(std::string_view what) {
  refuse(SealFailure::kNotSealed, "not a sealed card file: " + std::string(what));
}

struct Stanza {
  std::vector<std::string> arguments;  // the first is the type
  std::string body;
};

// Arguments are runs of visible ASCII separated by single spaces.
bool isArgument(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

std::vector<std::string> splitArguments(std::string_view line) {
  std::vector<std::string> arguments;
  size_t start = 0;
  for (;;) {
    const size_t space = line.find(' ', start);
    // For the last argument space is npos, and substr cuts the huge count down to the rest of the
    // line. Two spaces in a row, or one at the end, give an empty argument, which is refused.
    const std::string_view argument = line.substr(start, space - start);
    if (!isArgument(argument)) malformed("a stanza argument is empty or not plain text");
    arguments.emplace_back(argument);
    if (space == std::string_view::npos) return arguments;
    start = space + 1;
  }
}

// A work factor is a decimal number without sign or leading zero, from 1 to the maximum.
int workFactorOf(std::string_view text) {
  // Two digits at most keep the sum below from overflowing: "18" becomes 1 * 10 + 8, while "08"
  // and "018" are refused here.
  if (text.empty() || text.size() > 2 || text[0] < '1' || text[0] > '9') {
    malformed("the work factor is not a plain decimal number");
  }
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') malformed("the work factor is not a plain decimal number");
    value = value * 10 + (c - '0');
  }
  // This must come before any scrypt call, because each step of the factor doubles the work that
  // the file can demand.
  if (value > kMaxWorkFactor) malformed("the work factor is too large to open");
  return value;
}

void hmac(const unsigned char* key, size_t keySize, std::string_view message, unsigned char* out) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key, keySize);
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  crypto_auth_hmacsha256_final(&state, out);
  sodium_memzero(&state, sizeof state);
}

// The key that unwraps the file key: scrypt of the passphrase with the labelled salt.
SecretBytes wrapKey(std::string_view passphrase, std::string_view salt, int workFactor) {
  return scrypt(passphrase, std::string(kScryptLabel) + std::string(salt), workFactor);
}

// The header through the "---" that the MAC covers.
std::string headerStart(std::string_view salt, int workFactor, std::string_view body) {
  // The text stops right after "---", without a space or line end, because exactly these bytes go
  // into the MAC. The 43-character body is shorter than a full line, so it needs no wrapping and
  // no empty line after it.
  return std::string(kVersionLine) + "\n-> scrypt " + encodeBase64(salt) + " " +
         std::to_string(workFactor) + "\n" + encodeBase64(body) + "\n---";
}

std::string macOf(const SecretBytes& fileKey, std::string_view covered) {
  // The MAC key comes from the file key, so a MAC can be checked only after the file key has been
  // unwrapped.
  const SecretBytes key = deriveKey(fileKey, "", "header");
  std::string mac(kMacSize, '\0');
  hmac(key.data(), key.size(), covered, reinterpret_cast<unsigned char*>(mac.data()));
  return mac;
}

// Moves the caller's rest past the body lines it takes. When the input ends before the body does,
// complete is false and the stanza returned is only partly filled, so the caller must not use it.
Stanza readStanza(std::string_view line, std::string_view& rest, bool& complete) {
  Stanza stanza;
  stanza.arguments = splitArguments(line.substr(3));
  // The body: full lines of 64 columns, ended by a shorter one (possibly empty).
  std::string encoded;
  for (;;) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      complete = false;
      return stanza;
    }
    const std::string_view bodyLine = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (bodyLine.size() > kBodyLineColumns) malformed("a stanza body line is too long");
    encoded += bodyLine;
    // A body that fills its last line exactly needs an empty line after it: 64 characters are
    // followed by a line of 0, while 43 end the body at once.
    if (bodyLine.size() < kBodyLineColumns) break;
  }
  const std::optional<std::string> body = decodeBase64(encoded);
  if (!body) malformed("a stanza body is not canonical base64");
  stanza.body = *body;
  complete = true;
  return stanza;
}

// The search runs before the count so that the two refusals stay apart: a file with no scrypt
// stanza is reported as not sealed with a passphrase, one with scrypt beside another stanza as
// malformed. Reading arguments[0] needs no check, since splitArguments returns at least one
// argument.
void takeScryptStanza(const std::vector<Stanza>& stanzas, SealHeader& header) {
  bool scrypt = false;
  for (const Stanza& stanza : stanzas) {
    if (stanza.arguments[0] == "scrypt") scrypt = true;
  }
  if (!scrypt) {
    refuse(SealFailure::kNotPassphrase, "the file is not sealed with a passphrase");
  }
  if (stanzas.size() != 1) malformed("a passphrase stanza must be the only one");
  const Stanza& stanza = stanzas[0];
  if (stanza.arguments.size() != 3) malformed("the passphrase stanza has the wrong arguments");
  const std::optional<std::string> salt = decodeBase64(stanza.arguments[1]);
  if (!salt || salt->size() != kSaltSize) malformed("the salt is not 16 bytes of canonical base64");
  header.salt = *salt;
  header.workFactor = workFactorOf(stanza.arguments[2]);
  if (stanza.body.size() != kWrappedKeySize) malformed("the wrapped file key has the wrong size");
  header.body = stanza.body;
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  // The encoded length counts a terminating NUL, so 16 bytes give 23 here and 22 once it is cut
  // off.
  std::string text(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), kVariant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

namespace {

std::optional<std::string> decodeCanonical(std::string_view text, int variant) {
  // libsodium's decoder takes some bytes above 127 for alphabet characters: only the alphabet
  // itself (and, where the variant has it, the padding at the end) is let through to it.
  size_t padding = 0;
  // Counts the "=" signs at the end, so "QQ==" has a padding of 2 and only "QQ" is held against
  // the alphabet. Text that is empty or all "=" has no data character and is refused.
  if (variant == sodium_base64_VARIANT_ORIGINAL) {
    const size_t last = text.find_last_not_of('=');
    if (last == std::string_view::npos) return std::nullopt;
    padding = text.size() - last - 1;
    if (padding > 2) return std::nullopt;
  }
  for (const char c : text.substr(0, text.size() - padding)) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alphabet) return std::nullopt;
  }
  // Room for the largest result, with one byte to spare for the rounding: 43 characters give 43 *
  // 3 / 4 + 1 = 33, and 32 are used.
  std::string bytes(text.size() * 3 / 4 + 1, '\0');
  size_t size = 0;
  // Without an end pointer every character must be taken, and libsodium refuses an encoding
  // whose unused low bits are not zero: only the canonical form decodes.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &size, nullptr, variant) != 0) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  return decodeCanonical(text, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}

std::optional<std::string> decodePaddedBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  return decodeCanonical(text, sodium_base64_VARIANT_ORIGINAL);
}

SecretBytes deriveKey(const SecretBytes& secret, std::string_view salt, std::string_view info) {
  requireSodium();
  // Extract: an empty salt is the hash's length of zeros, which HMAC pads to anyway.
  SecretBytes extracted(crypto_auth_hmacsha256_BYTES);
  const std::array<unsigned char, 32> zeros{};
  const auto* saltBytes =
      salt.empty() ? zeros.data() : reinterpret_cast<const unsigned char*>(salt.data());
  hmac(saltBytes, salt.empty() ? zeros.size() : salt.size(), secret.view(), extracted.data());
  // Expand: one block is the whole 32-byte output.
  SecretBytes block(info.size() + 1);
  block.resize(0);
  block.append(info.data(), info.size());
  // An HKDF block hashes the previous block, the info and a counter. For the first block there is
  // no previous one and the counter is 1, so "header" makes an input of seven bytes.
  const unsigned char one = 1;
  block.append(&one, 1);
  SecretBytes key(crypto_auth_hmacsha256_BYTES);
  hmac(extracted.data(), extracted.size(), block.view(), key.data());
  return key;
}

std::optional<SealHeader> parseHeader(std::string_view file) {
  // Offsets are counted in the part that may hold the header.
  const std::string_view bytes = file.substr(0, std::min(file.size(), kMaxHeaderSize));
  std::string_view rest = bytes;
  // Takes a line off rest without its line end. When there is no line end yet, rest stays
  // untouched, which the version check below relies on.
  const auto nextLine = [&rest]() -> std::optional<std::string_view> {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
  };
  // More input can help only below the size limit; once the limit is filled without a complete
  // header, asking for more would never end, so it is refused.
  const auto incomplete = [&bytes]() -> std::optional<SealHeader> {
    if (bytes.size() >= kMaxHeaderSize) malformed("the header is too long");
    return std::nullopt;
  };
  const std::optional<std::string_view> version = nextLine();
  // An input of "age-enc" may still grow into the version line and gives nothing yet, as does an
  // empty one; "agx" never can.
  if (!version) {
    // A first line that cannot become the version line is refused at once.
    if (!kVersionLine.starts_with(rest.substr(0, kVersionLine.size()))) {
      malformed("no age version line");
    }
    return incomplete();
  }
  if (*version != kVersionLine) malformed("no age version line");
  std::vector<Stanza> stanzas;
  for (;;) {
    // Taken before the line is read, as the MAC covers the bytes up to this line and its first
    // three characters.
    const size_t lineStart = bytes.size() - rest.size();
    const std::optional<std::string_view> line = nextLine();
    if (!line) return incomplete();
    if (line->starts_with("-> ")) {
      bool complete = false;
      Stanza stanza = readStanza(*line, rest, complete);
      if (!complete) return incomplete();
      stanzas.push_back(std::move(stanza));
      continue;
    }
    if (!line->starts_with("---")) malformed("a line is neither a stanza nor the MAC");
    SealHeader header;
    if (!line->starts_with("--- ")) malformed("the MAC line is not well formed");
    const std::optional<std::string> mac = decodeBase64(line->substr(4));
    if (!mac || mac->size() != kMacSize) malformed("the MAC is not 32 bytes of canonical base64");
    header.mac = *mac;
    header.macInputSize = lineStart + 3;
    // By now rest begins after the MAC line, so the size of this text is also the offset at which
    // the payload starts.
    header.text = std::string(bytes.substr(0, bytes.size() - rest.size()));
    // The stanzas are judged only once the whole header is there, so a file for another kind of
    // recipient gives nothing until its MAC line has arrived.
    takeScryptStanza(stanzas, header);
    return header;
  }
}

SealKey unlockHeader(const SealHeader& header, std::string_view passphrase) {
  requireSodium();
  const SecretBytes key = wrapKey(passphrase, header.salt, header.workFactor);
  // The nonce is fixed by the format, which works only while a wrapping key is used for a single
  // file key; sealHeader draws a new salt on each call for that reason.
  const std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> zeroNonce{};
  SealKey unlocked{SecretBytes(kFileKeySize), header.text};
  unsigned long long size = 0;
  // The tag fails to match when the passphrase is wrong, but also when the salt, work factor or
  // wrapped key was altered, and all of these are reported as a wrong passphrase.
  if (crypto_aead_chacha20poly1305_ietf_decrypt(
          unlocked.fileKey.data(), &size, nullptr,
          reinterpret_cast<const unsigned char*>(header.body.data()), header.body.size(), nullptr,
          0, zeroNonce.data(), key.data()) != 0) {
    refuse(SealFailure::kWrongPassphrase, "wrong passphrase");
  }
  const std::string mac =
      macOf(unlocked.fileKey, std::string_view(header.text).substr(0, header.macInputSize));
  // The comparison takes the same time wherever the first difference lies.
  if (sodium_memcmp(mac.data(), header.mac.data(), kMacSize) != 0) {
    refuse(SealFailure::kHeaderChanged, "the header of the sealed file was changed");
  }
  return unlocked;
}

SecretBytes newFileKey() {
  requireSodium();
  SecretBytes fileKey(kFileKeySize);
  randombytes_buf(fileKey.data(), fileKey.size());
  return fileKey;
}

std::string sealHeader(const SecretBytes& fileKey, std::string_view passphrase, int workFactor) {
  requireSodium();
  std::string salt(kSaltSize, '\0');
  randombytes_buf(salt.data(), salt.size());
  const SecretBytes key = wrapKey(passphrase, salt, workFactor);
  const std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> zeroNonce{};
  std::string body(kWrappedKeySize, '\0');
  crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(body.data()), nullptr,
                                            fileKey.data(), fileKey.size(), nullptr, 0, nullptr,
                                            zeroNonce.data(), key.data());
  std::string text = headerStart(salt, workFactor, body);
  // The right side is worked out before text grows, so the MAC covers the header only through
  // "---".
  text += " " + encodeBase64(macOf(fileKey, text)) + "\n";
  return text;
}

// Fills the fields with zeros, since only their lengths count. For a factor of 18 the start is 105
// bytes, and a space, 43 MAC characters and a line end make 150; a one-digit factor gives 149.
size_t sealHeaderSize(int workFactor) {
  const std::string start =
      headerStart(std::string(kSaltSize, '\0'), workFactor, std::string(kWrappedKeySize, '\0'));
  return start.size() + 1 + encodeBase64(std::string(kMacSize, '\0')).size() + 1;
}

}  // namespace talveron
