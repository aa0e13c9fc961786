// Cards read from another program's file as a stream, each checked, as it is read, to be one the
// data file can hold: CSV with the export's header row (its columns in any order), Bitwarden's
// unencrypted JSON export (its card items), or the KeePass 2 XML that `keepassxc-cli export
// --format xml` writes (every entry). A card that cannot be stored refuses the whole file; what
// the other program's cards hold that a card has no place for is counted.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "cli/card_fields.h"
#include "io/input_file.h"

namespace talveron {

enum class ImportFormat { kCsv, kBitwardenJson, kKeepassXml };

// The format of its name on the command line ("csv", "bitwarden-json", "keepass-xml").
std::optional<ImportFormat> importFormatNamed(std::string_view name);

// What was left out, and how often.
struct LeftOut {
  size_t securityCodes = 0;  // never stored, on purpose
  size_t brands = 0;
  size_t cardholderNames = 0;
  size_t userNames = 0;
  size_t webAddresses = 0;
  size_t notes = 0;
  size_t customFields = 0;  // custom fields, and the values of CSV columns of other names
  size_t attachments = 0;
  size_t folders = 0;   // folders of a Bitwarden export, KeePass groups that held cards
  size_t recycled = 0;  // KeePass entries in the recycle bin
  size_t notCards = 0;  // Bitwarden logins, notes, identities and keys

  // "1 security code (never stored), 2 brands, 1 item that is not a card"; "" for nothing.
  std::string summary() const;
};

// Each card read goes to `each` as soon as it is read and checked.
using CardSink = std::function<void(const CardRecord& card)>;

// The importers read `in` to its end. Each throws ImportRefused, and the device errors of the
// reads.
LeftOut importCsv(InputFile& in, const CardSink& each);
LeftOut importBitwarden(InputFile& in, const CardSink& each);
LeftOut importKeepassXml(InputFile& in, const CardSink& each);
LeftOut importCards(ImportFormat format, InputFile& in, const CardSink& each);

// Refuses a file in UTF-16 (or UTF-32), known by its byte order mark or by a NUL among its first
// bytes. A CSV or JSON file is read as UTF-8.
void refuseUtf16(InputFile& in);

}  // namespace talveron
