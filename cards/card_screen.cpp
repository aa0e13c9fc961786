/*
 * Draws a stored card at fixed positions, with the labelled fields above and the centred block
 * below. The name appears twice, on rows 5 and 11, so code that changes it on the screen has to
 * renew both.
 */
#include "cards/card_screen.h"

#include <cmath>

#include "screen/boxes.h"

namespace talveron {

int centringColumn(size_t length) {
  // Length 9 gives 35.5 and goes to 36, length 11 gives 34.5 and goes to 34. The length is made a
  // double first, since an unsigned subtraction would wrap for texts over 80.
  const double column = std::nearbyint((80.0 - static_cast<double>(length)) / 2.0);
  return column < 1 ? 1 : static_cast<int>(column);
}

void writeCentred(Kit& kit, int row, std::string_view text) {
  kit.moveCursor(row, 1);
  kit.padTo(centringColumn(text.size()));
  kit.writeLine(text);
}

void drawCardRows(Kit& kit, const CardRecord& card) {
  kit.moveCursor(5, 1);
  kit.writeText("Name: ");
  kit.writeLine(card.name);
  kit.moveCursor(7, 1);
  kit.writeText("Account #: ");
  kit.writeLine(card.account);
  kit.moveCursor(9, 1);
  kit.writeText("Credit Line: ");
  kit.writeText(formatMoney(card.creditLine, kCreditLinePattern));
  kit.padTo(30);
  kit.writeText("Annual fee: ");
  kit.writeText(formatMoney(card.annualFee, kAnnualFeePattern));
  kit.padTo(52);
  kit.writeText("Expiration Date: ");
  kit.writeLine(card.expires);
  writeCentred(kit, 11, card.name);
  writeCentred(kit, 12, card.address);
  writeCentred(kit, 13, card.cityStateZip);
  writeCentred(kit, 15, card.phone);
}

void drawCardScreen(Kit& kit, std::string_view title, int titleColumn, const CardRecord& card) {
  kit.clearScreen();
  drawBanner(kit, titleColumn, title);
  drawCardRows(kit, card);
}

}  // namespace talveron
