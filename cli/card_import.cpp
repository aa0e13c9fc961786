/*
 * Sends an import to the reader of its format and passes that reader's counts back unchanged. The
 * reader takes the input and calls the sink with its cards, so nothing is collected here. Around
 * that stand the lookup of a format by name, the refusal of UTF-16 input and the wording of the
 * counts.
 */
#include "cli/card_import.h"

#include <cstring>

namespace talveron {

std::optional<ImportFormat> importFormatNamed(std::string_view name) {
  constexpr std::pair<std::string_view, ImportFormat> kNames[] = {
      {"csv", ImportFormat::kCsv},
      {"bitwarden-json", ImportFormat::kBitwardenJson},
      {"keepass-xml", ImportFormat::kKeepassXml},
  };
  for (const auto& [known, format] : kNames) {
    if (known == name) return format;
  }
  return std::nullopt;
}

std::string LeftOut::summary() const {
  // The order of these rows is the order of the summary, and a count added to LeftOut is reported
  // only once it has a row here.
  const struct {
    size_t count;
    std::string_view one;
    std::string_view many;
  } kinds[] = {
      {securityCodes, "security code (never stored)", "security codes (never stored)"},
      {brands, "brand", "brands"},
      {cardholderNames, "cardholder name", "cardholder names"},
      {userNames, "user name", "user names"},
      {webAddresses, "web address", "web addresses"},
      {notes, "note", "notes"},
      {customFields, "custom field", "custom fields"},
      {attachments, "attachment", "attachments"},
      {folders, "folder", "folders"},
      {recycled, "entry in the recycle bin", "entries in the recycle bin"},
      {notCards, "item that is not a card", "items that are not cards"},
  };
  std::string text;
  for (const auto& kind : kinds) {
    if (kind.count == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(kind.count) + " " + std::string(kind.count == 1 ? kind.one : kind.many);
  }
  return text;
}

void refuseUtf16(InputFile& in) {
  const std::string_view start = in.buffered().substr(0, 4);
  const bool marked = start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
  // ASCII text in UTF-16 shows a NUL at every second byte even without a mark: "na" is 6E 00 61 00
  // or 00 6E 00 61.
  if (marked || std::memchr(start.data(), '\0', start.size()) != nullptr) {
    throw ImportRefused{1, "the file is UTF-16 (or UTF-32); save it as UTF-8"};
  }
}

LeftOut importCards(ImportFormat format, InputFile& in, const CardSink& each) {
  switch (format) {
    case ImportFormat::kCsv:
      return importCsv(in, each);
    case ImportFormat::kBitwardenJson:
      return importBitwarden(in, each);
    case ImportFormat::kKeepassXml:
      return importKeepassXml(in, each);
  }
  return {};
}

}  // namespace talveron
