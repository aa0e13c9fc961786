// The card file a command works on, and every card in it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cardfile/card_reader.h"
#include "cardfile/card_record.h"
#include "cli/command_failures.h"
#include "io/menu_choice.h"
#include "io/os.h"
#include "seal/age_format.h"
#include "seal/passphrase_prompt.h"
#include "seal/sealed_os.h"

namespace talveron {

// The host name of a file of the data directory given as PATH: mapped as a data path typed at
// the start (drive letters, backslashes, "~/"), and followed directly by the file's name, except
// that a PATH naming a directory without a closing "/" is taken as that directory ("--data
// ~/cards" is ~/cards/MDX.DAT, as people expect of a command).
std::string cardDirectoryFile(Os& os, std::string_view dataPath, std::string_view name);

// The data file a command works on: MDX.DAT of the data path, or, when the data path holds
// MDX.AGE and no MDX.DAT, the card file sealed in MDX.AGE. That one is opened, after its
// passphrase is asked on the terminal, into locked memory behind the command's system seam, so
// the card code reads and appends to MDX.DAT as ever and nothing plain reaches the disk.
class CommandCardFile {
 public:
  // Every file step goes through `choice`, whose seam is `files`.
  CommandCardFile(SealedOs& files, MenuChoice& choice, std::string_view dataPath,
                  PassphrasePrompt& prompt);
  CommandCardFile(const CommandCardFile&) = delete;
  CommandCardFile& operator=(const CommandCardFile&) = delete;
  // The cards in memory are dropped (and wiped).
  ~CommandCardFile() { files_.endChoice(); }

  // Looks at which of the files the data path holds (a look that fails is a failed step, never
  // taken for a missing file), and gives what standard error should say before the command
  // runs: with both files, that MDX.AGE is left alone; otherwise nothing.
  std::string look();

  // The host name of MDX.DAT. On a sealed card file the first call asks for the passphrase and
  // unlocks MDX.AGE's header; its cards are read at the first look at MDX.DAT, so a command that
  // adds cards reads them under its lock. Throws CommandFailed.
  std::string dataFile();

  // Seals the cards back into MDX.AGE when the command changed them: one rewrite, under the
  // lock, with the same header and a fresh payload nonce. Nothing to do for a plain card file.
  // Throws CommandFailed.
  void sealBack();

 private:
  void load();
  // The line for a sealed file that cannot be opened.
  CommandFailed refusal(const SealError& error) const;

  SealedOs& files_;
  MenuChoice& choice_;
  PassphrasePrompt& prompt_;
  std::string plain_;        // MDX.DAT of the data path
  std::string sealed_;       // MDX.AGE of the data path
  bool plainExists_ = true;  // until looked at: MDX.DAT is the card file
  bool sealedExists_ = false;
  std::optional<SealKey> key_;  // once a sealed card file is unlocked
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
