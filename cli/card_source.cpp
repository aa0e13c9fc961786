/*
 * Finds the card file a command works on, plain or sealed, and walks through its cards. A
 * CommandCardFile is used in order: look finds which files exist, dataFile unlocks a sealed one,
 * and sealBack writes changed cards back. For a sealed file, dataFile only registers load, which
 * later puts the opened cards into files_ under the plain path, so readers use one path in both
 * cases. A SealError is turned into a CommandFailed that names the sealed file.
 */
#include "cli/card_source.h"

#include <sys/stat.h>

#include <cerrno>

#include "cli/card_text.h"
#include "cli/command_failures.h"
#include "io/control_bytes.h"
#include "io/data_path.h"
#include "io/device_error.h"
#include "io/input_file.h"
#include "seal/sealed_cards.h"
#include "seal/sealed_file.h"

namespace talveron {
namespace {

// Whether there is a file at `path`. Only its absence counts as absent: a sealed card file that
// could not be looked at must not be taken for none (an import would then write its cards plain).
bool present(MenuChoice& choice, const std::string& path) {
  return choice.run([&] {
    struct stat status {};
    if (choice.os().stat(path, &status) == 0) return true;
    // ENOTDIR means that a part of the path is no directory, so no file can be there either.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw systemFailure(DeviceKind::kFile, "open", path, errno);
  });
}

}  // namespace

std::string cardDirectoryFile(Os& os, std::string_view dataPath, std::string_view name) {
  std::string directory = hostPath(dataPath);
  struct stat status {};
  // A failed stat is no error here: the name then simply follows the path. With the path "cards",
  // a directory gives "cards/MDX.DAT" and anything else "cardsMDX.DAT".
  if (!directory.empty() && !directory.ends_with('/') && os.stat(directory, &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    directory += '/';
  }
  // The whole name is mapped, as a typed data path followed by the name is.
  return directory == hostPath(dataPath) ? dataFileName(dataPath, name)
                                         : directory + std::string(name);
}

CommandCardFile::CommandCardFile(SealedOs& files, MenuChoice& choice, std::string_view dataPath,
                                 PassphrasePrompt& prompt)
    : files_(files),
      choice_(choice),
      prompt_(prompt),
      plain_(cardDirectoryFile(files, dataPath, "MDX.DAT")),
      sealed_(cardDirectoryFile(files, dataPath, "MDX.AGE")) {}

std::string CommandCardFile::look() {
  plainExists_ = present(choice_, plain_);
  sealedExists_ = present(choice_, sealed_);
  if (!plainExists_ || !sealedExists_) return "";
  return escapeControlBytes(plain_) + " is used; " + escapeControlBytes(sealed_) + " is left alone";
}

std::string CommandCardFile::dataFile() {
  // Before look has run, the defaults lead to the plain file. Once key_ is set, a further call
  // does not ask for the passphrase again.
  if (plainExists_ || !sealedExists_ || key_) return plain_;
  SealHeader header;
  try {
    // Only the header is read, and the file is closed before the prompt, so it is not held open
    // while someone types. load opens it anew.
    const std::unique_ptr<InputFile> file = InputFile::open(choice_, sealed_);
    header = SealedFileReader(*file).header();
    file->close();
  } catch (const SealError& error) {
    throw refusal(error);
  }
  SecretBytes passphrase;
  try {
    passphrase = prompt_.ask("Passphrase: ");
  } catch (const PromptClosed&) {
    throw CommandFailed{escapeControlBytes(sealed_) +
                        " is sealed, and no passphrase was typed: it is read from the terminal "
                        "(/dev/tty)"};
  }
  try {
    key_ = unlockHeader(header, passphrase.view());
  } catch (const SealError& error) {
    throw refusal(error);
  }
  // The callback keeps a pointer to this object, which must therefore stay in place until
  // endChoice.
  files_.keepInMemory(plain_, [this] { load(); });
  return plain_;
}

void CommandCardFile::load() {
  try {
    files_.setData(
        openSealedCards(choice_, sealed_, *key_, [this](const SealHeader&) -> const SealKey& {
          throw CommandFailed{escapeControlBytes(sealed_) +
                              " was sealed again while the passphrase was typed; run the command "
                              "again"};
        }));
  } catch (const SealError& error) {
    throw refusal(error);
  }
}

void CommandCardFile::sealBack() {
  // Nothing is written without a key, without a change or when no cards are in memory.
  if (!key_ || !files_.changed() || files_.data() == nullptr) return;
  try {
    sealCardsBack(
        choice_, sealed_, *key_,
        [this](const SealHeader&) -> const SealKey& {
          throw CommandFailed{escapeControlBytes(sealed_) +
                              " was sealed again meanwhile; nothing imported"};
        },
        *files_.data());
  } catch (const SealError& error) {
    throw refusal(error);
  }
  // Reached only when sealing did not throw, so after a failure the cards still count as changed.
  files_.markSaved();
}

CommandFailed CommandCardFile::refusal(const SealError& error) const {
  return CommandFailed{escapeControlBytes(sealed_) + ": " + error.message};
}

WholeCardFile::WholeCardFile(MenuChoice& choice, const std::string& path)
    : reader_(InputFile::open(choice, path)) {}

bool WholeCardFile::next(CardRecord& card) {
  if (reader_.atEnd()) return false;
  reader_.readCard(card);
  return true;
}

// One record is reused for all cards, so a callback that wants to keep a card must copy it. An
// exception from the callback ends the walk.
void forEveryCard(MenuChoice& choice, const std::string& path,
                  const std::function<void(const CardRecord&)>& each) {
  WholeCardFile file(choice, path);
  CardRecord card;
  while (file.next(card)) each(card);
}

}  // namespace talveron
