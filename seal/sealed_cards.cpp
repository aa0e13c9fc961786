#include "seal/sealed_cards.h"

#include <memory>

#include "io/files.h"
#include "io/input_file.h"
#include "seal/payload.h"
#include "seal/sealed_file_reader.h"

namespace talveron {
namespace {

const SealKey& keyFor(const SealHeader& header, const SealKey& held, const ChangedHeader& changed) {
  return header.text == held.header ? held : changed(header);
}

}  // namespace

SecretBytes openSealedCards(MenuChoice& choice, const std::string& path, const SealKey& held,
                            const ChangedHeader& changed) {
  const std::unique_ptr<InputFile> file = InputFile::open(choice, path);
  SecretBytes plain = openSealedCards(*file, held, changed);
  file->close();
  return plain;
}

SecretBytes openSealedCards(InputFile& file, const SealKey& held, const ChangedHeader& changed) {
  // Room for the whole file at once: the plain bytes are never copied while they grow.
  SecretBytes plain(static_cast<size_t>(file.size()));
  plain.clear();
  SealedFileReader reader(file);
  const SealKey& key = keyFor(reader.header(), held, changed);
  reader.readPayload(
      key, [&plain](const unsigned char* bytes, size_t size) { plain.append(bytes, size); });
  return plain;
}

void sealCardsBack(MenuChoice& choice, const std::string& path, const SealKey& held,
                   const ChangedHeader& changed, const SecretBytes& plain) {
  // Cards changed in memory are in place only once the sealed file holding them is.
  choice.unsettle();
  choice.run(path, [&](const std::string& name) { choice.lockFor(name); });
  // Under the lock: the header on the disk now is the one the new file keeps.
  const SealKey* key = &held;
  if (isThere(choice, path)) {
    try {
      const std::unique_ptr<InputFile> file = InputFile::open(choice, path);
      const SealHeader header = SealedFileReader(*file).header();
      file->close();
      key = &keyFor(header, held, changed);
    } catch (const SealError&) {
      // What is there is no sealed card file: the cards replace it.
    }
  }
  rewriteFile(choice, path, [&](Rewrite& rewrite) {
    rewrite.write(key->header);
    PayloadSealer sealer(key->fileKey,
                         [&rewrite](std::string_view bytes) { rewrite.write(bytes); });
    sealer.write(plain.view());
    sealer.finish();
    return true;
  });
}

}  // namespace talveron
