// Sealed files on disk, read in blocks through the file layer: the header first (to ask for the
// passphrase that fits it), then the payload chunk by chunk.
#pragma once

#include <string>

#include "io/input_file.h"
#include "seal/age_format.h"
#include "seal/payload.h"

namespace talveron {

class SealedFileReader {
 public:
  // Reads up to the end of the header; throws SealError for a file that is not a sealed one.
  explicit SealedFileReader(InputFile& file);

  const SealHeader& header() const { return header_; }

  // The rest of the file, opened under `key`; plain bytes reach `sink` one chunk at a time.
  // Throws SealError.
  void readPayload(const SealKey& key, const PayloadOpener::Sink& sink);

 private:
  InputFile& file_;
  SealHeader header_;
  std::string start_;  // bytes read past the header
};

// A digest of plain bytes, to check that a file read back holds what was written, without
// keeping either copy.
class PlainDigest {
 public:
  PlainDigest();
  void add(const unsigned char* bytes, size_t size);
  std::string finish();

 private:
  alignas(64) unsigned char state_[384];
};

}  // namespace talveron
