#include "store/card_store.h"

#include <algorithm>
#include <iterator>

#include "io/file_open.h"
#include "io/files.h"
#include "io/locked_memory.h"
#include "seal/sealed_cards.h"
#include "text/dos_path.h"

namespace talveron {
namespace {

// Marks the store's own steps for as long as it lives.
class Busy {
 public:
  explicit Busy(bool& busy) : busy_(busy), before_(busy) { busy_ = true; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  ~Busy() { busy_ = before_; }

 private:
  bool& busy_;
  bool before_;
};

}  // namespace

void CardStore::setDataPath(std::string_view dataPath) {
  plainFile_ = dataFileName(dataPath, "MDX.DAT");
  sealedFile_ = dataFileName(dataPath, "MDX.AGE");
  directory_ = normalDirectory(directoryOf(plainFile_));
}

bool CardStore::isCardFile(const std::string& file) const {
  const std::string name = baseName(file);
  return std::find(std::begin(kCardFiles), std::end(kCardFiles), name) != std::end(kCardFiles) &&
         normalDirectory(directoryOf(file)) == directory_;
}

CardFilesFound CardStore::look(MenuChoice& choice) {
  // Nothing is held in memory when an operation looks (a pick lets go first), so the seam's
  // answers are the disk's.
  return {isThere(choice, plainFile_), isThere(choice, sealedFile_)};
}

void CardStore::openAtStart(MenuChoice& choice) {
  const Busy busy(busy_);
  keepCardsLocked();
  const SecretBytes opened = openSealed(choice, PassphraseFor::kOpening);
  tellIfUnlocked();
  form_ = CardForm::kSealed;
}

void CardStore::enter(MenuChoice& choice, const std::string& file, Access access) {
  if (busy_ || !isCardFile(file)) return;
  // Once under the lock the pick holds for the rest of the operation; a pick made without it
  // (reading) is made again when the lock is taken.
  if (picked_ == Picked::kLocked || (picked_ == Picked::kUnlocked && access == Access::kReading)) {
    return;
  }
  const Busy busy(busy_);
  pick(choice);
  picked_ = access == Access::kWriting ? Picked::kLocked : Picked::kUnlocked;
}

std::string CardStore::shownName(const std::string& file) const {
  const bool plainFile =
      baseName(file) == baseName(plainFile_) && normalDirectory(directoryOf(file)) == directory_;
  return plainFile && form_ == CardForm::kSealed ? sealedFile_ : file;
}

CardForm CardStore::formOf(const CardFilesFound& found) const {
  if (found.plain) return CardForm::kPlain;
  return found.sealed ? CardForm::kSealed : form_;
}

CardForm CardStore::formOnDisk(MenuChoice& choice) {
  return formOf(look(choice));
}

void CardStore::pick(MenuChoice& choice) {
  memory_.release();
  const CardFilesFound found = look(choice);
  if (formOf(found) == CardForm::kPlain) {
    form_ = CardForm::kPlain;
    return;
  }
  keepCardsLocked();
  if (!found.sealed) {
    // Neither file, in a sealed session: the cards that are added are sealed into a new MDX.AGE.
    memory_.hold(plainFile_, std::nullopt);
    return;
  }
  memory_.hold(plainFile_,
               openSealed(choice, form_ == CardForm::kSealed ? PassphraseFor::kSealedAgain
                                                             : PassphraseFor::kSealedMeanwhile));
  form_ = CardForm::kSealed;
  tellIfUnlocked();
}

SecretBytes CardStore::openSealed(MenuChoice& choice, PassphraseFor why) {
  try {
    // A key that is held opens the file without a question while its header is the same.
    const SealKey none{};
    return openSealedCards(
        choice, sealedFile_, key_ ? *key_ : none,
        [&](const SealHeader& header) -> const SealKey& { return unlock(choice, header, why); });
  } catch (const SealError& error) {
    dialog_->refuse(sealedFile_, error);
    throw;  // a dialog gives the operation up; this is for one that did not
  }
}

const SealKey& CardStore::unlock(MenuChoice& choice, const SealHeader& header, PassphraseFor why) {
  key_ = unlockWithDialog(*dialog_, {sealedFile_, why, false, choice.atStake()}, header);
  return *key_;
}

void CardStore::finish(MenuChoice& choice) {
  // A choice that removed the card file altogether leaves MDX.AGE as it was.
  if (form_ != CardForm::kSealed || !memory_.changed() || memory_.data() == nullptr) return;
  const Busy busy(busy_);
  const MenuChoice::Stake stake(choice, "the changes to the cards");
  try {
    sealCardsBack(
        choice, sealedFile_, *key_,
        [&](const SealHeader& header) -> const SealKey& {
          return unlock(choice, header, PassphraseFor::kSealedAgain);
        },
        *memory_.data());
  } catch (const SealError& error) {
    dialog_->refuse(sealedFile_, error);
  }
  memory_.markSaved();
  tellIfUnlocked();
}

void CardStore::keepCardsLocked() {
  keepMemoryLocked();
  tellIfUnlocked();
}

void CardStore::tellIfUnlocked() {
  if (toldUnlocked_ || memoryLocked() || dialog_ == nullptr) return;
  toldUnlocked_ = true;
  dialog_->tellNotLocked();
}

void CardStore::endOperation() noexcept {
  memory_.release();
  picked_ = Picked::kNot;
}

}  // namespace talveron
