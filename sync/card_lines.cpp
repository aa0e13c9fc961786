#include "sync/card_lines.h"

#include <sodium.h>

#include <limits>
#include <string>

#include "cardfile/card_line.h"

namespace talveron {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Wipes a card's fields and its line once they are taken.
struct WipedCard {
  CardRecord card;
  std::string line;
  ~WipedCard() {
    for (std::string* text : {&card.name, &card.account, &card.expires, &card.address,
                              &card.cityStateZip, &card.phone, &line}) {
      sodium_memzero(text->data(), text->size());
    }
  }
};

}  // namespace

void CardLines::add(std::string_view line) {
  const size_t at = bytes_.size();
  bytes_.append(line.data(), line.size());
  cards_.push_back({at, line.size(), at, line.size()});
}

// Card lines lying whole in the bytes read ahead, one after the other.
void CardLines::addRun(std::string_view lines) {
  size_t at = bytes_.size();
  bytes_.append(lines.data(), lines.size());
  while (!lines.empty()) {
    const size_t size = lines.find('\n') + 1;
    cards_.push_back({at, size, at, size});
    at += size;
    lines.remove_prefix(size);
  }
}

// A card with a field longer than a record keeps: its card line to compare, and its bytes as
// they stand to write back.
void CardLines::addCut(CardReader& reader, std::string_view line) {
  const size_t at = bytes_.size();
  bytes_.append(line.data(), line.size());
  const size_t text = bytes_.size();
  reader.copyLastCard(
      [this](std::string_view bytes) { bytes_.append(bytes.data(), bytes.size()); });
  size_t end = bytes_.size();
  while (end > text && (bytes_.data()[end - 1] == '\r' || bytes_.data()[end - 1] == '\n')) --end;
  bytes_.resize(end);
  bytes_.append(kLineEnd.data(), kLineEnd.size());
  cards_.push_back({at, line.size(), text, bytes_.size() - text});
}

void CardLines::read(CardReader& reader, size_t sizeHint) {
  // Room for the file and a little more: the card lines of unquoted fields are longer.
  SecretBytes room(sizeHint + sizeHint / 8 + 64);
  room.clear();
  bytes_ = std::move(room);
  cards_.clear();
  WipedCard scratch;
  while (!reader.atEnd()) {
    long count = 0;
    const std::string_view run =
        reader.cardLinesAhead(nullptr, std::numeric_limits<long>::max(), count);
    if (count > 0) {
      addRun(run);
      reader.takeCardLines(run);
      continue;
    }
    reader.readCard(scratch.card);
    scratch.line.clear();
    appendCardLine(scratch.line, scratch.card);
    if (reader.lastCardCut()) {
      addCut(reader, scratch.line);
    } else {
      add(scratch.line);
    }
  }
}

std::vector<std::string_view> CardLines::lines() const {
  std::vector<std::string_view> lines;
  lines.reserve(cards_.size());
  for (size_t card = 0; card < cards_.size(); ++card) lines.push_back(line(card));
  return lines;
}

}  // namespace talveron
