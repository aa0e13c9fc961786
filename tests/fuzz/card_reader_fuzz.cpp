// Arbitrary bytes as a data file: reading must never crash, hang or read past the data, and
// every card it reads must come back the same through its card line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "io/files.h"
#include "io/os.h"
#include "recovery/recovery.h"
#include "screen/kit.h"
#include "shell/screen_recovery.h"
#include "tests/fuzz/reader_over_bytes.h"
#include "tests/support/scripted_terminal.h"
#include "text/number_format.h"
#include "text/number_parse.h"

using namespace talveron;

bool holdsAQuote(const CardRecord& card) {
  for (const std::string* text :
       {&card.name, &card.account, &card.expires, &card.address, &card.cityStateZip, &card.phone}) {
    if (text->find('"') != std::string::npos) return true;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReaderContext context;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto reader = context.readerOver(bytes);
  std::vector<CardRecord> cards;
  while (!reader->atEnd()) {
    CardRecord card;
    reader->readCard(card);
    // Each card takes at least one byte, so the loop ends.
    if (cards.size() >= size) std::abort();
    for (const std::string* text : {&card.name, &card.account, &card.expires, &card.address,
                                    &card.cityStateZip, &card.phone}) {
      if (text->size() > size) std::abort();
    }
    cards.push_back(card);
  }
  reader->close();

  // Skipping the fields after the name takes the same bytes as reading them.
  auto full = context.readerOver(bytes);
  auto skipping = context.readerOver(bytes);
  for (const CardRecord& expected : cards) {
    CardRecord a, b;
    if (full->atEnd() || skipping->atEnd()) std::abort();
    if (full->position() != skipping->position()) std::abort();
    full->readName(a);
    full->readRest(a);
    skipping->readName(b);
    skipping->skipRest();
    if (full->position() != skipping->position() || a.name != b.name || !(a == expected)) {
      std::abort();
    }
  }
  if (!full->atEnd() || !skipping->atEnd()) std::abort();

  // Cards written back as card lines read back the same; a text holding a double quote (only an
  // unquoted text in a foreign file can) is the one thing a card line cannot carry.
  std::string rewritten;
  for (const CardRecord& card : cards) {
    if (holdsAQuote(card)) return 0;
    appendCardLine(rewritten, card);
  }
  auto again = context.readerOver(rewritten);
  for (const CardRecord& card : cards) {
    if (again->atEnd()) std::abort();
    CardRecord back;
    again->readCard(back);
    CardRecord expected = card;
    expected.creditLine = numericValue(cardLineForm(card.creditLine));
    expected.annualFee = numericValue(cardLineForm(card.annualFee));
    if (!(back == expected)) std::abort();
  }
  if (!again->atEnd()) std::abort();
  return 0;
}
