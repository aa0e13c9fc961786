// Cards read from another program's file (CSV with the export's header row, or Bitwarden's
// unencrypted JSON export), each checked to be one the data file can hold. A card that cannot be
// stored refuses the whole file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cardfile/card_record.h"

namespace talveron {

struct ImportedCards {
  std::vector<CardRecord> cards;
  int leftOut = 0;  // items that are not cards (logins, notes, identities)
};

// Why a file cannot be imported, and the line it says it of.
struct ImportRefused {
  int line = 0;
  std::string why;
};

// Throws ImportRefused.
ImportedCards cardsFromCsv(std::string_view text);
ImportedCards cardsFromBitwarden(std::string_view text);

}  // namespace talveron
