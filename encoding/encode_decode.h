// Menu choice 7: encoding MDX.DAT with a password into MDX.ENC, and decoding MDX.ENC back into
// MDX.DAT. Both directions are one procedure; a table of the two directions gives what differs.
#pragma once

#include "app/app.h"

namespace talveron {

// The encode/decode menu; it returns to the main menu on choice 3.
void encodeOrDecode(App& app);

// One run of each direction: the password, the disk prompt, the file streamed through the byte
// map, the closing message and the choice to delete the file that was read.
void encodeDataFile(App& app);
void decodeDataFile(App& app);

// Says that a sealed card file is not encoded (that would write its cards readable), and waits
// for a key.
void refuseEncodingSealed(Kit& kit);

}  // namespace talveron
