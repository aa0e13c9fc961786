#include "shell/seal_commands.h"

#include <sys/stat.h>

#include <iostream>
#include <memory>

#include "cli/command_run.h"
#include "io/data_path.h"
#include "io/files.h"
#include "seal/sealed_file.h"

namespace talveron {
namespace {

struct DataFiles {
  std::string plain;   // MDX.DAT
  std::string sealed;  // MDX.AGE
};

DataFiles dataFiles(const std::string& typed) {
  const std::string path = typed.empty() ? "./" : typed;
  return {dataFileName(path, "MDX.DAT"), dataFileName(path, "MDX.AGE")};
}

bool exists(Os& os, const std::string& path) {
  struct stat status {};
  return os.lstat(path, &status) == 0;
}

void refuseExisting(Os& os, const std::string& path, std::string_view why) {
  if (exists(os, path)) throw CommandFailed{path + " already exists; " + std::string(why)};
}

// Sealing asks twice, so a mistyped passphrase cannot lock the cards away; opening asks once.
enum class Asked { kOnce, kTwice };
SecretBytes askPassphrase(PassphrasePrompt& prompt, Asked asked) {
  try {
    SecretBytes passphrase = prompt.ask("Passphrase: ");
    if (passphrase.empty()) throw CommandFailed{"an empty passphrase seals nothing"};
    if (asked == Asked::kTwice) {
      const SecretBytes again = prompt.ask("Passphrase again: ");
      if (again.view() != passphrase.view()) throw CommandFailed{"the passphrases differ"};
    }
    return passphrase;
  } catch (const PromptClosed&) {
    throw CommandFailed{"no passphrase: it is read from the terminal (/dev/tty)"};
  }
}

// Opens the sealed file again and checks that it holds exactly the plain bytes, under the key it
// was sealed with (the header's bytes are compared, so no second key derivation is needed).
void checkSealed(MenuChoice& choice, const std::string& path, const SealKey& key,
                 const PlainDigest& keyed, const std::string& digest) {
  const std::unique_ptr<InputFile> file = InputFile::open(choice, path);
  SealedFileReader reader(*file);
  if (reader.header().text != key.header) {
    throw CommandFailed{path + " does not hold what was sealed"};
  }
  PlainDigest opened = PlainDigest::sameKeyAs(keyed);
  reader.readPayload(
      key, [&opened](const unsigned char* bytes, size_t size) { opened.add(bytes, size); });
  file->close();
  if (opened.finish() != digest) throw CommandFailed{path + " does not hold what was sealed"};
}

void seal(const SealCommand& command, MenuChoice& choice, PassphrasePrompt& prompt) {
  const DataFiles files = dataFiles(command.dataPath);
  refuseExisting(choice.os(), files.sealed, "unseal it first");
  // The card file is opened before the passphrase is asked, so a missing one is said at once.
  InputFile::open(choice, files.plain, Locking::kForWriting)->close();
  const SecretBytes passphrase = askPassphrase(prompt, Asked::kTwice);
  SealKey key{newFileKey(), ""};
  HeaderInMaking header(key.fileKey, passphrase.view(), command.workFactor);
  const PlainDigest keyed;
  std::string digest;
  rewriteFile(choice, files.sealed, [&](Rewrite& rewrite) {
    // Room for the header, written over once it is made.
    rewrite.write(std::string(header.size(), '\0'));
    PayloadSealer sealer(key.fileKey, [&rewrite](std::string_view bytes) { rewrite.write(bytes); });
    PlainDigest plain = PlainDigest::sameKeyAs(keyed);
    const std::unique_ptr<InputFile> source = InputFile::open(choice, files.plain);
    for (std::string_view block = source->buffered(); !block.empty(); block = source->buffered()) {
      plain.add(reinterpret_cast<const unsigned char*>(block.data()), block.size());
      sealer.write(block);
      source->skip(block.size());
    }
    source->close();
    sealer.finish();
    digest = plain.finish();
    rewrite.writeAt(0, header.text());
    return true;
  });
  // Sealing is done only once the plain file is gone.
  choice.unsettle();
  key.header = header.text();
  checkSealed(choice, files.sealed, key, keyed, digest);
  deleteFile(choice, files.plain);
}

void unseal(const SealCommand& command, MenuChoice& choice, PassphrasePrompt& prompt) {
  const DataFiles files = dataFiles(command.dataPath);
  refuseExisting(choice.os(), files.plain, "seal or move it first");
  std::unique_ptr<InputFile> file = InputFile::open(choice, files.sealed, Locking::kForWriting);
  const SealHeader header = SealedFileReader(*file).header();
  file->close();
  const SecretBytes passphrase = askPassphrase(prompt, Asked::kOnce);
  const SealKey key = unlockHeader(header, passphrase.view());
  rewriteFile(choice, files.plain, [&](Rewrite& rewrite) {
    const std::unique_ptr<InputFile> source = InputFile::open(choice, files.sealed);
    SealedFileReader reader(*source);
    if (reader.header().text != header.text)
      throw CommandFailed{files.sealed + " changed meanwhile"};
    reader.readPayload(key, [&rewrite](const unsigned char* bytes, size_t size) {
      rewrite.write(std::string_view(reinterpret_cast<const char*>(bytes), size));
    });
    source->close();
    return true;
  });
  // Unsealing is done only once the sealed file is gone.
  choice.unsettle();
  deleteFile(choice, files.sealed);
}

void runSealCommandIn(const SealCommand& command, MenuChoice& choice, PassphrasePrompt& prompt) {
  try {
    if (command.seal) {
      seal(command, choice, prompt);
    } else {
      unseal(command, choice, prompt);
    }
  } catch (const SealError& error) {
    throw CommandFailed{dataFiles(command.dataPath).sealed + ": " + error.message};
  }
}

}  // namespace

void runSealCommand(const SealCommand& command, Os& os, PassphrasePrompt& prompt) {
  CommandRun run(os, std::cout, std::cerr);
  runSealCommandIn(command, run.choice(), prompt);
}

int sealCommandStatus(const SealCommand& command, Os& os, PassphrasePrompt& prompt) {
  CommandRun run(os, std::cout, std::cerr);
  return run.status([&] {
    runSealCommandIn(command, run.choice(), prompt);
    return 0;
  });
}

}  // namespace talveron
