// One version of a card file as git hands it to its merge driver or to textconv: a plain card
// file, or a sealed one (binary or armored), which is opened in locked memory. Nothing plain of
// a sealed version ever reaches the disk.
#pragma once

#include <string>
#include <string_view>

#include "io/menu_choice.h"
#include "seal/age_format.h"
#include "sync/card_lines.h"
#include "sync/version_keys.h"

namespace talveron {

struct CardVersion {
  CardLines cards;
  // The key a sealed version was opened with (held by the VersionKeys); nullptr when plain.
  const SealKey* key = nullptr;
};

// Whether a file that starts with these bytes is a sealed file rather than a card file.
bool looksSealed(std::string_view start);

// Reads the cards of the file at `path`. `version` names it in a question and in a failure.
// Throws SyncFailed, or the device error of a failed step through the choice's recovery.
CardVersion readCardVersion(MenuChoice& choice, const std::string& path, const std::string& version,
                            VersionKeys& keys);

}  // namespace talveron
