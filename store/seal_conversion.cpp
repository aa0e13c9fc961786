#include "store/seal_conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "io/file_open.h"
#include "io/files.h"
#include "io/trusted_path.h"
#include "seal/key_derivation_thread.h"
#include "seal/payload.h"
#include "seal/sealed_file_reader.h"

namespace talveron {
namespace {

// Under the lock: the file a conversion makes must not be there. Beside the file it reads, both
// forms are there (a conversion that was killed before it removed the old one, or another
// program's file): neither conversion can go on, so the advice is to keep one, not to convert.
void refuseExisting(MenuChoice& choice, const std::string& path, const std::string& from,
                    std::string_view why) {
  if (!isThere(choice, path)) return;
  if (isThere(choice, from)) {
    throw ConversionRefused{path + " already exists beside " + baseName(from) +
                            "; move away the one not wanted"};
  }
  throw ConversionRefused{path + " already exists; " + std::string(why)};
}

// A symbolic link at the file a conversion reads is not converted: removing that file would
// remove what the link points to and leave the link naming nothing. Looked at under the lock.
void refuseLink(MenuChoice& choice, const std::string& path, std::string_view conversion) {
  const std::optional<struct stat> status = lookAt(choice, path);
  if (status && S_ISLNK(status->st_mode)) {
    throw ConversionRefused{path + " is a symbolic link; " + std::string(conversion) +
                            " the file it names in its own directory"};
  }
}

// Reads the payload back from the new file before it is put in place, while the header's key is
// still being derived: every chunk must authenticate under the file key, in order and to the
// last. The file key is fresh, so the only chunks that do are the ones just sealed from the plain
// bytes: the file opens to exactly those bytes. Nothing needs decrypting for that.
void checkPayload(Rewrite& rewrite, size_t headerSize, const SecretBytes& fileKey) {
  PayloadOpener opener(fileKey, nullptr);
  size_t room = headerSize;
  rewrite.readBack([&](std::string_view block) {
    const size_t header = std::min(room, block.size());
    room -= header;
    opener.feed(block.substr(header));
  });
  opener.finish();
}

// Once the file is in place: it holds the header that was written, which unwraps the file key
// with the passphrase (so no second key derivation is needed), and it is as long as what was
// written, whose payload was checked.
void checkSealed(MenuChoice& choice, const std::string& path, const std::string& header,
                 off_t size) {
  const std::unique_ptr<InputFile> file = InputFile::open(choice, path);
  const bool same = SealedFileReader(*file).header().text == header;
  const off_t held = file->size();
  file->close();
  if (!same || held != size) throw ConversionRefused{path + " does not hold what was sealed"};
}

// The file a conversion makes, removed again when the conversion ends before the file it was made
// from is gone (its check failed, or the removal of that file), so the directory holds the old
// file alone, as before, and never both forms. Under the lock the name was free before the
// conversion, so what stands there can only be the file it made; and it goes only while the
// file it was made from is seen to be there still (a removal that failed after all leaves it).
// Both are in the data directory, walked under the trust rule (one step) before the file is made
// and looked at through its descriptor from then on.
class MadeFile {
 public:
  MadeFile(MenuChoice& choice, const std::string& path, const std::string& from)
      : os_(choice.os()), from_(baseName(from)) {
    choice.run(path, [&](const std::string& name) {
      directory_.emplace(walkDirectory(os_, directoryOf(name), name));
      name_ = baseName(name);
    });
  }
  MadeFile(const MadeFile&) = delete;
  MadeFile& operator=(const MadeFile&) = delete;
  ~MadeFile() {
    struct stat status {};
    if (kept_ || os_.lstatAt(directory_->at(), from_, &status) != 0) return;
    try {
      removeTrusted(os_, *directory_, name_);
    } catch (const DeviceError&) {
      // As with any clearing up on the way out: what could not be removed stays.
    }
  }
  // The file it was made from is gone: the new one is the card file now.
  void keep() { kept_ = true; }

 private:
  Os& os_;
  std::string name_;
  std::string from_;
  std::optional<CheckedDirectory> directory_;
  bool kept_ = false;
};

// The start of either conversion, from the file it reads (`from`) to the file it makes (`to`):
// the whole run under the lock on the data directory, the program's memory kept locked, and
// under the lock `from` no symbolic link and `to` not there yet.
void startConversion(MenuChoice& choice, CardStore& store, const std::string& from,
                     const std::string& to, std::string_view conversion, std::string_view advice) {
  choice.run(store.plainFile(), [&](const std::string& name) { choice.lockFor(name); });
  store.keepCardsLocked();
  refuseLink(choice, from, conversion);
  refuseExisting(choice, to, from, advice);
}

}  // namespace

void sealCardFile(MenuChoice& choice, CardStore& store, const NewPassphrase& passphrase,
                  int workFactor) {
  const std::string& plain = store.plainFile();
  const std::string& sealed = store.sealedFile();
  startConversion(choice, store, plain, sealed, "seal", "unseal it first");
  // The card file is opened before the passphrase is asked, so a missing one is said at once.
  InputFile::open(choice, plain, Locking::kForWriting)->close();
  const SecretBytes secret = passphrase();
  const SecretBytes fileKey = newFileKey();
  HeaderInMaking header(fileKey, secret.view(), workFactor);
  MadeFile made(choice, sealed, plain);
  off_t size = 0;
  rewriteFile(choice, sealed, [&](Rewrite& rewrite) {
    // Room for the header, written over once it is made.
    rewrite.write(std::string(header.size(), '\0'));
    size = static_cast<off_t>(header.size());
    PayloadSealer sealer(fileKey, [&](std::string_view bytes) {
      rewrite.write(bytes);
      size += static_cast<off_t>(bytes.size());
    });
    const std::unique_ptr<InputFile> source = InputFile::open(choice, plain);
    for (std::string_view block = source->buffered(); !block.empty(); block = source->buffered()) {
      sealer.write(block);
      source->skip(block.size());
    }
    source->close();
    sealer.finish();
    checkPayload(rewrite, header.size(), fileKey);
    rewrite.writeAt(0, header.text());
    return true;
  });
  // Sealing is done only once the plain file is gone.
  choice.unsettle();
  checkSealed(choice, sealed, header.text(), size);
  deleteFile(choice, plain);
  made.keep();
}

void unsealCardFile(MenuChoice& choice, CardStore& store, SealedFileDialog& dialog) {
  const std::string& plain = store.plainFile();
  const std::string& sealed = store.sealedFile();
  startConversion(choice, store, sealed, plain, "unseal", "seal or move it first");
  std::unique_ptr<InputFile> file = InputFile::open(choice, sealed, Locking::kForWriting);
  const SealedFileReader start(*file);
  const SealHeader& header = start.header();
  // The room the plain file will take, reserved beforehand; none for an armored file, whose
  // length would ask for about a third more than the plain file needs.
  const off_t plainSize =
      start.armored() ? 0
                      : static_cast<off_t>(plainSizeOf(static_cast<uint64_t>(std::max<off_t>(
                            file->size() - static_cast<off_t>(header.text.size()), 0))));
  file->close();
  MadeFile made(choice, plain, sealed);
  Rewrite output(choice, plain);
  bool started = false;
  // While the key is derived: the new file is started and its room reserved, so that writing the
  // plain bytes afterwards only copies them. A failure there is kept for the commit, which meets
  // it and produces the file afresh.
  const SealKey key =
      unlockWithDialog(dialog, {sealed, PassphraseFor::kOpening, false, ""}, header, [&] {
        if (std::exchange(started, true)) return;
        output.startDeferred();
        output.reserve(plainSize);
      });
  const auto unseal = [&](Rewrite& rewrite) {
    const std::unique_ptr<InputFile> source = InputFile::open(choice, sealed);
    SealedFileReader reader(*source);
    if (reader.header().text != header.text) {
      throw ConversionRefused{sealed + " changed meanwhile"};
    }
    reader.readPayload(key, [&rewrite](const unsigned char* bytes, size_t size) {
      rewrite.write(std::string_view(reinterpret_cast<const char*>(bytes), size));
    });
    source->close();
  };
  // Into the attempt started during the derivation, then committed; any later attempt is
  // produced whole.
  if (!started) output.startDeferred();
  unseal(output);
  output.complete([&](Rewrite& rewrite) {
    rewrite.reserve(plainSize);
    unseal(rewrite);
    return true;
  });
  // Unsealing is done only once the sealed file is gone.
  choice.unsettle();
  deleteFile(choice, sealed);
  made.keep();
}

}  // namespace talveron
