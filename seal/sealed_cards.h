// The plain card file of a sealed one, read whole into locked memory and sealed back again: what
// every program that works on MDX.AGE does at the start and at the end of its work on the cards.
#pragma once

#include <functional>
#include <string>

#include "io/input_file.h"
#include "io/menu_choice.h"
#include "seal/age_format.h"
#include "seal/secret.h"

namespace talveron {

// The key for a header on the disk that differs from the one held (the file was sealed again
// elsewhere meanwhile): it may ask for the passphrase again, or throw to give up.
using ChangedHeader = std::function<const SealKey&(const SealHeader& found)>;

// The plain bytes of the sealed file at `path`, opened under `held` (or under what `changed`
// gives when the file's header is no longer held's). Throws SealError, or the device error of a
// failed step through the choice's recovery; nothing plain is handed out unless the whole file
// opens.
SecretBytes openSealedCards(MenuChoice& choice, const std::string& path, const SealKey& held,
                            const ChangedHeader& changed);
// The same for a file already open, read from its start.
SecretBytes openSealedCards(InputFile& file, const SealKey& held, const ChangedHeader& changed);

// Seals `plain` into the file at `path` as one rewrite, under the choice's lock on its
// directory: the header on the disk is kept (a header that differs from held's goes through
// `changed` first), with a fresh payload nonce, so no key is derived. A file there that is no
// sealed file at all is replaced.
void sealCardsBack(MenuChoice& choice, const std::string& path, const SealKey& held,
                   const ChangedHeader& changed, const SecretBytes& plain);

}  // namespace talveron
