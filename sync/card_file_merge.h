// git's merge driver for card files: the three versions git hands it (the common ancestor, ours
// and theirs, each plain or sealed) merged card by card (sync/card_merge.h), and the result
// written into ours's file as one rewrite. The result is sealed when ours is (under ours's
// header, with a fresh payload nonce) or, ours being plain, when theirs is (under theirs's), so
// no sealed card ever lands on the disk plain; two plain sides give a plain result.
#pragma once

#include <string>
#include <vector>

#include "io/menu_choice.h"
#include "sync/card_merge.h"
#include "sync/version_keys.h"

namespace talveron {

struct MergeVersions {
  std::string base;    // git's %O
  std::string ours;    // %A, which receives the result
  std::string theirs;  // %B
};

// Merges the versions into `versions.ours`; the cards left in conflict (both versions kept).
// Throws SyncFailed, or the device error of a failed step through the choice's recovery; on a
// failure `versions.ours` is left as it was.
std::vector<CardConflict> mergeCardFiles(MenuChoice& choice, const MergeVersions& versions,
                                         VersionKeys& keys);

}  // namespace talveron
