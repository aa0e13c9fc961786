// Arbitrary bytes against isCardLine: it says true exactly when the card the reader reads from the
// bytes, written as its card line, is the bytes again; and on the raw bytes of each card of a
// whole file, a true means the card line is those bytes, so copying them writes the card line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "io/os.h"
#include "recovery/recovery.h"
#include "screen/kit.h"
#include "shell/screen_recovery.h"
#include "tests/fuzz/reader_over_bytes.h"
#include "tests/support/card_line_check.h"
#include "tests/support/scripted_terminal.h"

using namespace talveron;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReaderContext context;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The bytes as one card.
  auto one = context.readerOver(bytes);
  bool readsBackAsItself = false;
  if (!one->atEnd()) {
    CardRecord card;
    one->readCard(card);
    readsBackAsItself = cardLine(card) == bytes;
  }
  one->close();
  if (isCardLine(bytes) != readsBackAsItself) std::abort();

  // The bytes as a data file, card by card, as the deletion pass reads it.
  auto file = context.readerOver(bytes);
  for (size_t cards = 0; !file->atEnd(); ++cards) {
    if (cards > size) std::abort();
    CardRecord card;
    const auto start = static_cast<size_t>(file->position());
    file->readCard(card);
    const std::string raw = bytes.substr(start, static_cast<size_t>(file->position()) - start);
    if (isCardLine(raw) && cardLine(card) != raw) std::abort();
  }
  file->close();
  return 0;
}
