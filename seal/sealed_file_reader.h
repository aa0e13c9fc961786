// Sealed files on disk, read in blocks through the file layer: the header first (to ask for the
// passphrase that fits it), then the payload chunk by chunk.
#pragma once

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
  // Whether the file is armored: its length then says little of the binary file's.
  bool armored() const { return armor_.has_value(); }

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

}  // namespace talveron
