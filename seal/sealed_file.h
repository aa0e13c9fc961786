// Sealed files on disk, read in blocks through the file layer: the header first (to ask for the
// passphrase that fits it), then the payload chunk by chunk.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>

#include "io/input_file.h"
#include "seal/age_format.h"
#include "seal/armor.h"
#include "seal/payload.h"

namespace talveron {

class SealedFileReader {
 public:
  // Reads up to the end of the header; throws SealError for a file that is not a sealed one.
  explicit SealedFileReader(InputFile& file);

  const SealHeader& header() const { return header_; }

  // The rest of the file, opened under `key`; plain bytes reach `sink` one chunk at a time, or,
  // without a sink, the chunks are only authenticated. Throws SealError.
  void readPayload(const SealKey& key, const PayloadOpener::Sink& sink);

 private:
  // The next bytes of the binary file (dearmored where the file is armored), appended to `out`;
  // false at the end of the file.
  bool readMore(std::string& out);

  InputFile& file_;
  SealHeader header_;
  std::string start_;                 // bytes read past the header
  std::optional<ArmorReader> armor_;  // the file is armored
};

// The header of a new seal, made on a thread of its own from the moment the passphrase is known:
// its key derivation takes most of a second, and sealing the payload under the file key does not
// wait for it. The passphrase and the file key must outlive this object.
class HeaderInMaking {
 public:
  HeaderInMaking(const SecretBytes& fileKey, std::string_view passphrase, int workFactor);
  HeaderInMaking(const HeaderInMaking&) = delete;
  HeaderInMaking& operator=(const HeaderInMaking&) = delete;
  // Waits for the thread, whatever became of the work that was done meanwhile.
  ~HeaderInMaking();

  // Its length, known at once.
  size_t size() const { return size_; }
  // The header, once it is made; rethrows what stopped its making.
  const std::string& text();

 private:
  size_t size_;
  std::future<std::string> making_;
  std::string text_;
};

// Unlocks the header as unlockHeader does, the key derivation on a thread of its own while
// `meanwhile` runs on the caller's: the work an opening can do before it has the key. Throws
// SealError, or what `meanwhile` throws once the derivation is over.
SealKey unlockHeaderWhile(const SealHeader& header, std::string_view passphrase,
                          const std::function<void()>& meanwhile);

}  // namespace talveron
