// The one place through which every door reaches the cards: the screens, the commands, seal,
// unseal and import. The card file of a data path is MDX.DAT (plain) or MDX.AGE (sealed). At each
// operation's first look at the data path, and again once the operation holds the lock on it,
// the store looks at what is on the disk then and picks the file:
//   MDX.DAT alone: plain;
//   MDX.AGE alone: sealed (a passphrase is asked when none is held that opens it);
//   both: MDX.DAT;
//   neither: the form the session was in last.
// On a sealed file the card code works on MDX.DAT as ever, but MDX.DAT lives only in locked
// memory behind the store's system seam (and, from the first sealed file on, the whole program's
// memory of plain cards is kept locked: io/locked_memory.h), read afresh from MDX.AGE when it is
// picked and sealed back (the same header with a fresh payload nonce) when the operation changed
// it. No operation ever creates one form beside the other, whatever another program did meanwhile.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/menu_choice.h"
#include "io/os.h"
#include "seal/age_format.h"
#include "seal/sealed_os.h"
#include "store/sealed_file_dialog.h"

namespace talveron {

enum class CardForm { kPlain, kSealed };

// Which card files a data path holds. Only a name that is not there (ENOENT, ENOTDIR) counts as
// absent; any other failed look is a failed step, met by the recovery: a file that could not be
// seen is never taken for none, and never for one that is there either.
struct CardFilesFound {
  bool plain = false;
  bool sealed = false;
};

class CardStore : public CardFileGate {
 public:
  explicit CardStore(Os& disk) : disk_(disk), memory_(disk) {}
  CardStore(const CardStore&) = delete;
  CardStore& operator=(const CardStore&) = delete;

  // The seam the card code works through: the disk, with MDX.DAT in memory while a sealed file
  // is picked.
  Os& os() { return memory_; }
  Os& disk() { return disk_; }

  // The data path as typed (or given on the command line).
  void setDataPath(std::string_view dataPath);
  const std::string& plainFile() const { return plainFile_; }
  const std::string& sealedFile() const { return sealedFile_; }
  void setDialog(SealedFileDialog& dialog) { dialog_ = &dialog; }

  // A step under the choice's recovery.
  CardFilesFound look(MenuChoice& choice);

  // At the start of the screens, on a data path that holds MDX.AGE alone: asks for the
  // passphrase until one opens the file, and opens it whole once, so that a damaged file is
  // found before any menu choice. Gives up through the dialog (going back throws
  // OperationAbandoned).
  void openAtStart(MenuChoice& choice);

  void enter(MenuChoice& choice, const std::string& file, Access access) override;
  std::string shownName(const std::string& file) const override;

  // The operation is done: cards it changed in memory are sealed back into MDX.AGE, under its
  // lock. Nothing to do on a plain file. Throws the failures of that rewrite, as any step.
  void finish(MenuChoice& choice);
  // The operation has ended, however it ended: the cards in memory are dropped (and wiped), and
  // the next operation picks afresh.
  void endOperation() noexcept;

  // The form the operation works on (once it has looked at the data path), or the session's.
  CardForm form() const { return form_; }
  // The form a look at the data path now picks (a step under the choice's recovery).
  CardForm formOnDisk(MenuChoice& choice);
  // Whether plain cards are held in memory now (an operation on a sealed file is running).
  bool holdsCards() const { return memory_.holding(); }

  // Plain cards are about to be held in memory: from now on the program's memory is kept locked.
  // When the limit on locked memory does not allow it, the dialog tells the user, once.
  void keepCardsLocked();

 private:
  enum class Picked { kNot, kUnlocked, kLocked };
  // MDX.DAT, MDX.ENC or MDX.AGE of the data path.
  bool isCardFile(const std::string& file) const;
  // The form the files found stand for; with neither, the session's.
  CardForm formOf(const CardFilesFound& found) const;
  void pick(MenuChoice& choice);
  SecretBytes openSealed(MenuChoice& choice, PassphraseFor why);
  const SealKey& unlock(MenuChoice& choice, const SealHeader& header, PassphraseFor why);
  // Tells the dialog, the first time only, that memory could not all be locked.
  void tellIfUnlocked();

  Os& disk_;
  SealedOs memory_;
  SealedFileDialog* dialog_ = nullptr;
  std::string directory_;  // the data directory, as a normal path
  std::string plainFile_;
  std::string sealedFile_;
  std::optional<SealKey> key_;  // the key of the sealed file last opened
  // The form of the operation, and between operations the session's: the form last found on
  // the disk. It turns sealed only once a sealed file has been opened.
  CardForm form_ = CardForm::kPlain;
  Picked picked_ = Picked::kNot;
  bool busy_ = false;  // the store's own steps run: their opens are no operation's first
  bool toldUnlocked_ = false;
};

}  // namespace talveron
