#include "seal/sealed_file_reader.h"

#include <algorithm>
#include <optional>

namespace talveron {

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

}  // namespace talveron
