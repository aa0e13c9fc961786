#include "cardfile/card_line.h"

#include "screen/number_format.h"

namespace talveron {

void appendCardLine(std::string& out, const CardRecord& card) {
  for (const std::string* text :
       {&card.name, &card.account, &card.expires, &card.address, &card.cityStateZip, &card.phone}) {
    out += '"';
    out += *text;
    out += "\",";
  }
  out += cardLineForm(card.creditLine);
  out += ',';
  out += cardLineForm(card.annualFee);
  out += "\r\n";
}

}  // namespace talveron

#include "cardfile/card_file.h"

namespace talveron {

bool isCardLine(std::string_view raw) {
  return cardLine(cardFromBytes(raw)) == raw;
}

}  // namespace talveron
