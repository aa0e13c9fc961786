// Turning a data path's card file from one form into the other: `talveron seal` and `talveron
// unseal`. Each holds the lock on the data directory for its whole run, so a menu choice in
// progress elsewhere finishes first (or this says "in use"), and no operation of another program
// can come between the look at the files and the removal of the one that was read.
#pragma once

#include <functional>

#include "io/menu_choice.h"
#include "seal/secret.h"
#include "store/card_store.h"

namespace talveron {

// Why a conversion is not made: one line, nothing changed.
struct ConversionRefused {
  std::string line;
};

// The passphrase a new sealed file is sealed under (asked twice on the terminal).
using NewPassphrase = std::function<SecretBytes()>;

// Seals MDX.DAT into MDX.AGE (a rewrite), opens it again to check that it holds exactly the plain
// bytes, then removes MDX.DAT. `choice` works on the disk (no gate). Throws ConversionRefused,
// SealError or the device error of a failed step through the choice's recovery. Both conversions
// keep the program's memory locked while they hold plain cards (CardStore::keepCardsLocked).
void sealCardFile(MenuChoice& choice, CardStore& store, const NewPassphrase& passphrase,
                  int workFactor);

// Opens MDX.AGE with a passphrase from the store's dialog into MDX.DAT (a rewrite), then removes
// MDX.AGE.
void unsealCardFile(MenuChoice& choice, CardStore& store, SealedFileDialog& dialog);

}  // namespace talveron
