// KeePass 2 XML, as `keepassxc-cli import` reads it, written through libxml2's text writer as
// each card comes. Each card is an entry where KeePass's users look: the name is the Title, the
// account the Password (kept protected in memory), the expiry the entry's own expiry time (the
// last day of the month, so that a search for expired entries finds the cards that are), and
// the other fields both in the Notes and as strings of their own names.
#include <libxml/xmlwriter.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "cli/card_export.h"
#include "cli/card_fields.h"
#include "cli/keepass_times.h"

namespace talveron {
namespace {

// A name-based UUID (RFC 9562 version 8: its bits from a SHA-256 of the name) in the base64 form
// KeePass writes. The name is the card's place in the file and its fields, so the same card at the
// same place gets the same UUID in every export, and an import into a database that has it merges.
std::string keepassUuid(std::string_view seed) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> hash{};
  crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
  std::array<unsigned char, 16> bytes{};
  std::copy_n(hash.begin(), bytes.size(), bytes.begin());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x80);  // version 8
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC's variant
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

const xmlChar* xml(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// libxml2's output, into the stream (whose failure the command finds when it flushes).
int writeOut(void* context, const char* bytes, int length) {
  auto* out = static_cast<std::ostream*>(context);
  out->write(bytes, length);
  return *out ? length : -1;
}

class KeepassExport : public CardExport {
 public:
  KeepassExport(std::ostream& out, const CalendarDate& today) : today_(today) {
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(writeOut, nullptr, &out, nullptr);
    if (buffer == nullptr) throw std::bad_alloc();
    writer_ = xmlNewTextWriter(buffer);
    if (writer_ == nullptr) {
      xmlOutputBufferClose(buffer);
      throw std::bad_alloc();
    }
    xmlTextWriterSetIndent(writer_, 1);
    xmlTextWriterSetIndentString(writer_, xml("\t"));
    xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", "yes");
    xmlTextWriterStartElement(writer_, xml("KeePassFile"));
    xmlTextWriterStartElement(writer_, xml("Meta"));
    element("Generator", "TALVERON");
    xmlTextWriterEndElement(writer_);
    xmlTextWriterStartElement(writer_, xml("Root"));
    group("Root", "TALVERON root");
    group("TALVERON", "TALVERON");
  }
  KeepassExport(const KeepassExport&) = delete;
  KeepassExport& operator=(const KeepassExport&) = delete;
  ~KeepassExport() override { xmlFreeTextWriter(writer_); }

  void card(const CardRecord& card) override;
  void finish() override {
    xmlTextWriterEndDocument(writer_);  // every element still open, closed
    xmlTextWriterFlush(writer_);
  }

 private:
  void element(const char* name, std::string_view text) {
    xmlTextWriterWriteElement(writer_, xml(name), xml(std::string(text).c_str()));
  }
  void group(const char* name, std::string_view seed) {
    xmlTextWriterStartElement(writer_, xml("Group"));
    element("UUID", keepassUuid(seed));
    element("Name", name);
  }
  void entryString(std::string_view key, std::string_view value, bool hidden);
  void times(const CardRecord& card);

  xmlTextWriterPtr writer_ = nullptr;
  CalendarDate today_;
  int count_ = 0;
};

void KeepassExport::entryString(std::string_view key, std::string_view value, bool hidden) {
  xmlTextWriterStartElement(writer_, xml("String"));
  element("Key", key);
  xmlTextWriterStartElement(writer_, xml("Value"));
  // The account is kept hidden in the password manager's memory and on its screens.
  if (hidden) xmlTextWriterWriteAttribute(writer_, xml("ProtectInMemory"), xml("True"));
  xmlTextWriterWriteString(writer_, xml(std::string(value).c_str()));
  xmlTextWriterEndElement(writer_);
  xmlTextWriterEndElement(writer_);
}

void KeepassExport::times(const CardRecord& card) {
  const std::optional<ExpiryMonth> expiry = readExpiry(card.expires, today_);
  const std::optional<std::string> end = expiry ? keepassEndOfMonth(*expiry) : std::nullopt;
  xmlTextWriterStartElement(writer_, xml("Times"));
  element("Expires", end ? "True" : "False");
  if (end) element("ExpiryTime", *end);
  xmlTextWriterEndElement(writer_);
}

void KeepassExport::card(const CardRecord& card) {
  const CardFields fields = exportedFields(card);
  std::string seed = std::to_string(++count_);
  for (const std::string& field : fields) seed += '\0' + field;
  xmlTextWriterStartElement(writer_, xml("Entry"));
  element("UUID", keepassUuid(seed));
  times(card);
  entryString("Title", fields[kNameField], false);
  entryString("Password", fields[kAccountField], true);
  entryString("Notes", fieldNotes(fields), false);
  for (const auto& [key, index] : kNamedFields) entryString(key, fields[index], false);
  xmlTextWriterEndElement(writer_);
}

}  // namespace

std::unique_ptr<CardExport> startKeepassExport(std::ostream& out, const CalendarDate& today) {
  return std::make_unique<KeepassExport>(out, today);
}

}  // namespace talveron
