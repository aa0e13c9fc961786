#include "sync/card_version.h"

#include <sys/stat.h>

#include <memory>

#include "io/input_file.h"
#include "seal/armor.h"
#include "seal/sealed_cards.h"
#include "seal/sealed_os.h"
#include "sync/sync_failed.h"

namespace talveron {
namespace {

// The cards of plain bytes held in locked memory: the card reader reads them there through a
// system seam that holds them under the file's own name.
void readHeldCards(MenuChoice& choice, const std::string& path, SecretBytes plain,
                   CardLines& cards) {
  const size_t size = plain.size();
  SealedOs memory(choice.os());
  memory.hold(path, std::move(plain));
  MenuChoice inMemory(memory, choice.recovery());
  CardReader reader(InputFile::open(inMemory, path));
  cards.read(reader, size);
  reader.close();
}

}  // namespace

bool looksSealed(std::string_view start) {
  return start.starts_with("age-encryption.org/") || startsArmored(start);
}

CardVersion readCardVersion(MenuChoice& choice, const std::string& path, const std::string& version,
                            VersionKeys& keys) {
  CardVersion read;
  const std::unique_ptr<InputFile> file = InputFile::open(choice, path);
  if (!looksSealed(file->buffered().substr(0, 256))) {
    CardReader reader(*file);
    read.cards.read(reader, static_cast<size_t>(file->size()));
    file->close();
    return read;
  }
  try {
    // No key is held yet: every header goes to the keys. The file opened is the one read.
    const SealKey none;
    SecretBytes plain =
        openSealedCards(*file, none, [&](const SealHeader& header) -> const SealKey& {
          read.key = &keys.keyFor(header, version);
          return *read.key;
        });
    file->close();
    readHeldCards(choice, path, std::move(plain), read.cards);
  } catch (const SealError& error) {
    throw SyncFailed{version + ": " + error.message};
  }
  return read;
}

}  // namespace talveron
