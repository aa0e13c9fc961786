/*
 * Answers the card store's questions on behalf of a command and walks a data file card by card.
 * Where the store's dialog cannot go on, it throws CommandFailed with the line to show, so the
 * failure ends the command without an error value to pass along. The walk keeps one reader open
 * from construction to the last card.
 */
#include "cli/card_source.h"

#include "cli/command_failures.h"
#include "io/input_file.h"

namespace talveron {
std::string CommandCardFile::look(MenuChoice& choice) {
  const CardFilesFound found = store_.look(choice);
  if (!found.plain || !found.sealed) return "";
  return store_.plainFile() + " is used; " + store_.sealedFile() + " is left alone";
}

std::optional<SecretBytes> CommandCardFile::askPassphrase(const PassphraseQuestion& question) {
  const std::string file = question.file;
  // Nobody is there to try again: a passphrase that does not open the file ends the command.
  if (question.wrongBefore) throw CommandFailed{file + ": wrong passphrase"};
  // Only a closed prompt is translated here; any other exception from the prompt passes through
  // unchanged.
  try {
    return prompt_.ask(question.why == PassphraseFor::kSealedAgain
                           ? "Passphrase (" + file + " was sealed again meanwhile): "
                           : "Passphrase: ");
  } catch (const PromptClosed&) {
    throw CommandFailed{file +
                        " is sealed, and no passphrase was typed: it is read from the terminal "
                        "(/dev/tty)"};
  }
}

void CommandCardFile::refuse(const std::string& file, const SealError& error) {
  throw CommandFailed{file + ": " + error.message};
}

void CommandCardFile::tellNotLocked() {
  err_ << "talveron: the limit on locked memory (ulimit -l) is too low: the cards may reach swap\n";
}

WholeCardFile::WholeCardFile(MenuChoice& choice, const std::string& path)
    : reader_(InputFile::open(choice, path)) {}

bool WholeCardFile::next(CardRecord& card) {
  // The end is tested before reading, so a file without cards gives false at once and leaves
  // `card` untouched.
  if (reader_.atEnd()) return false;
  reader_.readCard(card);
  return true;
}

void forEveryCard(MenuChoice& choice, const std::string& path,
                  const std::function<void(const CardRecord&)>& each) {
  WholeCardFile file(choice, path);
  // Every call gets a reference to this same record, so `each` must copy what it wants to keep.
  CardRecord card;
  while (file.next(card)) each(card);
}

}  // namespace talveron
