// Arbitrary bytes as a file to import, in the format the first byte picks: reading must never
// crash, hang or hold more than it must, and it either refuses the file on a line of it or
// gives cards that a card line can carry.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cardfile/card_line.h"
#include "cli/card_import.h"
#include "tests/support/bytes_input.h"

using namespace talveron;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr ImportFormat kFormats[] = {ImportFormat::kCsv, ImportFormat::kBitwardenJson,
                                       ImportFormat::kKeepassXml};
  const ImportFormat format = kFormats[data[0] % 3];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  testing::BytesInput input;
  size_t cards = 0;
  const auto check = [&](const CardRecord& card) {
    if (card.name.empty() || ++cards > bytes.size()) std::abort();
    for (const std::string* text : {&card.name, &card.account, &card.expires, &card.address,
                                    &card.cityStateZip, &card.phone}) {
      if (text->size() > kMaxTextLength) std::abort();
      if (text->find_first_of(kRefusedInCardFields) != std::string::npos) std::abort();
    }
    // A card line of it is one card line.
    if (cardLineLength(cardLine(card)) != cardLine(card).size()) std::abort();
  };
  try {
    importCards(format, *input.over(bytes), check);
  } catch (const ImportRefused& refused) {
    // Lines end in LF, CR LF or (for the XML parser) CR alone.
    size_t lines = 1;
    for (const char c : bytes) lines += c == '\n' || c == '\r' ? 1U : 0U;
    if (refused.line < 1 || static_cast<size_t>(refused.line) > lines || refused.why.empty()) {
      std::abort();
    }
  }
  return 0;
}
