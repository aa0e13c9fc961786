// The card file a command works on, and every card in it.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cardfile/card_reader.h"
#include "cardfile/card_record.h"
#include "cli/command_failures.h"
#include "io/menu_choice.h"
#include "io/os.h"
#include "seal/age_format.h"
#include "seal/passphrase_prompt.h"
#include "store/card_store.h"
#include "store/sealed_file_dialog.h"

namespace talveron {

// The commands' side of the card store: a passphrase is asked on the terminal, once, and a
// sealed file that cannot be opened (or a wrong passphrase) is one line for standard error.
// Cards that could not be locked in memory are one line on `err`, and the command goes on.
class CommandCardFile : public SealedFileDialog {
 public:
  CommandCardFile(CardStore& store, PassphrasePrompt& prompt, std::ostream& err)
      : store_(store), prompt_(prompt), err_(err) {
    store_.setDialog(*this);
  }
  CommandCardFile(const CommandCardFile&) = delete;
  CommandCardFile& operator=(const CommandCardFile&) = delete;
  // The cards in memory are dropped (and wiped).
  ~CommandCardFile() override { store_.endOperation(); }

  // What standard error should say before the command runs: with both files, that MDX.AGE is
  // left alone; otherwise nothing.
  std::string look(MenuChoice& choice);
  // The host name of MDX.DAT, as the card code knows the card file, plain or sealed.
  const std::string& dataFile() const { return store_.plainFile(); }
  // Seals the cards back into MDX.AGE when the command changed them on a sealed file. Throws
  // CommandFailed.
  void sealBack(MenuChoice& choice) { store_.finish(choice); }

  std::optional<SecretBytes> askPassphrase(const PassphraseQuestion& question) override;
  [[noreturn]] void refuse(const std::string& file, const SealError& error) override;
  void tellNotLocked() override;

 private:
  CardStore& store_;
  PassphrasePrompt& prompt_;
  std::ostream& err_;
};

// The whole data file, card after card, however many it holds; opened at once, so a file that
// cannot be read fails before anything is written.
class WholeCardFile {
 public:
  WholeCardFile(MenuChoice& choice, const std::string& path);
  // The next card in file order; false after the last one.
  bool next(CardRecord& card);

 private:
  CardReader reader_;
};

// Every card of the whole data file, in file order.
void forEveryCard(MenuChoice& choice, const std::string& path,
                  const std::function<void(const CardRecord&)>& each);

}  // namespace talveron
