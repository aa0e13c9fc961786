// The cards of one version of a card file, read with the card reader, in locked memory: each as
// its card line, which versions are compared by (so a CR LF or an LF, a quoted or an unquoted
// field, make no difference), and as the bytes it is written back as: the card line, or, for a
// card with a field longer than a card line keeps, its bytes as they stand (ended by CR LF), so
// a merge never shortens a card.
#pragma once

#include <string_view>
#include <vector>

#include "cardfile/card_reader.h"
#include "seal/secret.h"

namespace talveron {

class CardLines {
 public:
  // Reads every card up to the end of the data (the end of the file or a Ctrl+Z). `sizeHint`
  // is the file's size: room for the cards is made once.
  void read(CardReader& reader, size_t sizeHint);

  size_t size() const { return cards_.size(); }
  std::string_view line(size_t card) const {
    return view(cards_[card].line, cards_[card].lineSize);
  }
  std::string_view text(size_t card) const {
    return view(cards_[card].text, cards_[card].textSize);
  }
  // Every card line in file order: views of this object's bytes, good while it is not read
  // into again.
  std::vector<std::string_view> lines() const;

 private:
  struct Card {
    size_t line;
    size_t lineSize;
    size_t text;
    size_t textSize;
  };
  std::string_view view(size_t at, size_t size) const { return bytes_.view().substr(at, size); }
  void add(std::string_view line);
  void addRun(std::string_view lines);
  void addCut(CardReader& reader, std::string_view line);

  SecretBytes bytes_;
  std::vector<Card> cards_;
};

}  // namespace talveron
