#include "store/seal_conversion.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "io/control_bytes.h"
#include "io/file_open.h"
#include "io/files.h"
#include "io/trusted_path.h"
#include "seal/payload.h"
#include "seal/sealed_file.h"

namespace talveron {
namespace {

// Under the lock: the file must not be there.
void refuseExisting(MenuChoice& choice, const std::string& path, std::string_view why) {
  if (isThere(choice, path)) {
    throw ConversionRefused{path + " already exists; " + std::string(why)};
  }
}

// A symbolic link at the file a conversion reads is not converted: removing that file would
// remove what the link points to and leave the link naming nothing. Looked at under the lock.
void refuseLink(MenuChoice& choice, const std::string& path, std::string_view conversion) {
  const bool link = choice.run(path, [&](const std::string& name) {
    struct stat status {};
    if (choice.os().lstat(name, &status) == 0) return S_ISLNK(status.st_mode);
    if (errno == ENOENT || errno == ENOTDIR) return false;
    failFile("open", name, errno);
  });
  if (link) {
    throw ConversionRefused{path + " is a symbolic link; " + std::string(conversion) +
                            " the file it names in its own directory"};
  }
}

// Opens the sealed file again and checks that it holds exactly the plain bytes, under the key it
// was sealed with (the header's bytes are compared, so no second key derivation is needed).
void checkSealed(MenuChoice& choice, const std::string& path, const SealKey& key,
                 const PlainDigest& keyed, const std::string& digest) {
  const std::unique_ptr<InputFile> file = InputFile::open(choice, path);
  SealedFileReader reader(*file);
  if (reader.header().text != key.header) {
    throw ConversionRefused{path + " does not hold what was sealed"};
  }
  PlainDigest opened = PlainDigest::sameKeyAs(keyed);
  reader.readPayload(
      key, [&opened](const unsigned char* bytes, size_t size) { opened.add(bytes, size); });
  file->close();
  if (opened.finish() != digest) {
    throw ConversionRefused{path + " does not hold what was sealed"};
  }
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

// The whole run under the lock on the data directory.
void lockDataDirectory(MenuChoice& choice, const CardStore& store) {
  choice.run(store.plainFile(), [&](const std::string& name) { choice.lockFor(name); });
}

}  // namespace

void sealCardFile(MenuChoice& choice, CardStore& store, const NewPassphrase& passphrase,
                  int workFactor) {
  lockDataDirectory(choice, store);
  store.keepCardsLocked();
  const std::string& plain = store.plainFile();
  const std::string& sealed = store.sealedFile();
  refuseLink(choice, plain, "seal");
  refuseExisting(choice, sealed, "unseal it first");
  // The card file is opened before the passphrase is asked, so a missing one is said at once.
  InputFile::open(choice, plain, Locking::kForWriting)->close();
  const SecretBytes secret = passphrase();
  SealKey key{newFileKey(), ""};
  HeaderInMaking header(key.fileKey, secret.view(), workFactor);
  const PlainDigest keyed;
  std::string digest;
  MadeFile made(choice, sealed, plain);
  rewriteFile(choice, sealed, [&](Rewrite& rewrite) {
    // Room for the header, written over once it is made.
    rewrite.write(std::string(header.size(), '\0'));
    PayloadSealer sealer(key.fileKey, [&rewrite](std::string_view bytes) { rewrite.write(bytes); });
    PlainDigest digested = PlainDigest::sameKeyAs(keyed);
    const std::unique_ptr<InputFile> source = InputFile::open(choice, plain);
    for (std::string_view block = source->buffered(); !block.empty(); block = source->buffered()) {
      digested.add(reinterpret_cast<const unsigned char*>(block.data()), block.size());
      sealer.write(block);
      source->skip(block.size());
    }
    source->close();
    sealer.finish();
    digest = digested.finish();
    rewrite.writeAt(0, header.text());
    return true;
  });
  // Sealing is done only once the plain file is gone.
  choice.unsettle();
  key.header = header.text();
  checkSealed(choice, sealed, key, keyed, digest);
  deleteFile(choice, plain);
  made.keep();
}

void unsealCardFile(MenuChoice& choice, CardStore& store, SealedFileDialog& dialog) {
  lockDataDirectory(choice, store);
  store.keepCardsLocked();
  const std::string& plain = store.plainFile();
  const std::string& sealed = store.sealedFile();
  refuseLink(choice, sealed, "unseal");
  refuseExisting(choice, plain, "seal or move it first");
  std::unique_ptr<InputFile> file = InputFile::open(choice, sealed, Locking::kForWriting);
  const SealHeader header = SealedFileReader(*file).header();
  file->close();
  const SealKey key =
      unlockWithDialog(dialog, {sealed, PassphraseFor::kOpening, false, ""}, header);
  MadeFile made(choice, plain, sealed);
  rewriteFile(choice, plain, [&](Rewrite& rewrite) {
    const std::unique_ptr<InputFile> source = InputFile::open(choice, sealed);
    SealedFileReader reader(*source);
    if (reader.header().text != header.text) {
      throw ConversionRefused{sealed + " changed meanwhile"};
    }
    reader.readPayload(key, [&rewrite](const unsigned char* bytes, size_t size) {
      rewrite.write(std::string_view(reinterpret_cast<const char*>(bytes), size));
    });
    source->close();
    return true;
  });
  // Unsealing is done only once the sealed file is gone.
  choice.unsettle();
  deleteFile(choice, sealed);
  made.keep();
}

}  // namespace talveron
