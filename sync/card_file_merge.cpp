/*
 * Reads three versions of a card file, merges their lines and writes the result over ours. The
 * merge names each card by side and index, so the texts come from the versions read, which must
 * stay unchanged until the writing is done. The base serves for comparison and never supplies
 * text.
 */
#include "sync/card_file_merge.h"

#include "io/rewrite.h"
#include "seal/sealed_cards.h"
#include "sync/card_version.h"
#include "sync/sync_failed.h"

namespace talveron {
namespace {

struct ReadVersions {
  CardVersion base;
  CardVersion ours;
  CardVersion theirs;
};

std::string_view textOf(const ReadVersions& read, const MergedCard& card) {
  const CardLines& side = card.side == MergeSide::kOurs ? read.ours.cards : read.theirs.cards;
  return side.text(card.index);
}

void writeResult(MenuChoice& choice, const std::string& path, const ReadVersions& read,
                 const CardMerge& merge) {
  // A sealed base does not count: with ours and theirs plain, the result is plain.
  const SealKey* key = read.ours.key != nullptr ? read.ours.key : read.theirs.key;
  if (key == nullptr) {
    rewriteFile(choice, path, [&](Rewrite& rewrite) {
      for (const MergedCard& card : merge.cards) rewrite.write(textOf(read, card));
      return true;
    });
    return;
  }
  // Summed first, so that the appends below exactly fill the size the buffer was made with.
  size_t size = 0;
  for (const MergedCard& card : merge.cards) size += textOf(read, card).size();
  SecretBytes plain(size);
  plain.clear();
  for (const MergedCard& card : merge.cards) {
    const std::string_view text = textOf(read, card);
    plain.append(text.data(), text.size());
  }
  sealCardsBack(
      choice, path, *key,
      [&](const SealHeader&) -> const SealKey& {
        // Asked for the key to another header, the merge gives up instead of finding one.
        throw SyncFailed{path + " changed while it was merged; it is left as it was"};
      },
      plain);
}

}  // namespace

std::vector<CardConflict> mergeCardFiles(MenuChoice& choice, const MergeVersions& versions,
                                         VersionKeys& keys) {
  ReadVersions read;
  // Ours first: the passphrase asked is the one of the file as this machine has it now; the base
  // may be sealed under one the file had before.
  read.ours = readCardVersion(choice, versions.ours, versions.ours + " (our version)", keys);
  read.theirs =
      readCardVersion(choice, versions.theirs, versions.theirs + " (their version)", keys);
  read.base = readCardVersion(choice, versions.base, versions.base + " (the base version)", keys);
  const std::vector<std::string_view> base = read.base.cards.lines();
  const std::vector<std::string_view> ours = read.ours.cards.lines();
  const std::vector<std::string_view> theirs = read.theirs.cards.lines();
  CardMerge merge = mergeCards(base, ours, theirs);
  // Written even when there are conflicts; the caller learns of them from the returned list.
  writeResult(choice, versions.ours, read, merge);
  // A member is not moved implicitly on return; without the move the list would be copied.
  return std::move(merge.conflicts);
}

}  // namespace talveron
