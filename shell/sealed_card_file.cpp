#include "shell/sealed_card_file.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "io/data_path.h"
#include "screen/boxes.h"
#include "screen/program_exit.h"
#include "screen/secret_text.h"
#include "seal/sealed_cards.h"
#include "seal/sealed_file.h"

namespace talveron {
namespace {

constexpr int kEncodeChoice = 7;
constexpr std::string_view kPrompt = "Enter passphrase: ";
constexpr std::string_view kFirstNote =
    "MDX.AGE is sealed. ESCAPE on an empty entry: back to the data path.";
constexpr std::string_view kAgainNote =
    "MDX.AGE was sealed again meanwhile. ESCAPE: back to the menu.";
constexpr std::string_view kWrongNote =
    "Wrong passphrase: it does not open MDX.AGE. Try again, or ESCAPE.";
constexpr std::string_view kBothFiles = " MDX.DAT is used; MDX.AGE is left alone.";
constexpr std::string_view kNotLocked =
    " The cards could not be locked in memory (the limit is too low): they may reach swap.";

// A name that cannot be looked at counts as there: a sealed file that could not be seen must
// never let the plain card file take its place.
bool exists(Os& os, const std::string& path) {
  struct stat status {};
  return os.lstat(path, &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// The choice's file system view drops every file in memory when the choice ends, however it
// ends: nothing plain is kept between menu choices.
class ChoiceInMemory {
 public:
  explicit ChoiceInMemory(SealedOs& files) : files_(files) { files_.startChoice(); }
  ChoiceInMemory(const ChoiceInMemory&) = delete;
  ChoiceInMemory& operator=(const ChoiceInMemory&) = delete;
  ~ChoiceInMemory() { files_.endChoice(); }

 private:
  SealedOs& files_;
};

// The screen as it was before something was drawn over it.
void putBack(ScreenModel& screen, const ScreenModel& saved) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      screen.setCell(row, column, saved.cell(row, column));
    }
  }
  screen.setColors(saved.foreground(), saved.background());
  screen.moveCursor(saved.row(), saved.column());
}

}  // namespace

bool SealedCardFile::open() {
  const std::string plain = dataFileName(app_.dataPath, "MDX.DAT");
  const std::string sealed = dataFileName(app_.dataPath, "MDX.AGE");
  if (!exists(app_.os, sealed)) return true;
  if (exists(app_.os, plain)) {
    notice_ = kBothFiles;
    return true;
  }
  try {
    // The whole file is opened once now: a damaged one is found before any menu choice.
    const ChoiceScope scope(app_);
    const std::unique_ptr<InputFile> file = InputFile::open(app_.choice(), sealed);
    SealedFileReader reader(*file);
    std::optional<SealKey> key = askPassphrase(reader.header(), kFirstNote);
    if (!key) return false;
    SecretBytes opened;
    reader.readPayload(
        *key, [&opened](const unsigned char* bytes, size_t size) { opened.append(bytes, size); });
    file->close();
    if (!opened.locked()) {
      notice_ = kNotLocked;
      warnedUnlocked_ = true;
    }
    key_ = std::move(key);
  } catch (const OperationAbandoned&) {
    return false;
  } catch (const SealError& error) {
    showRefusal("MDX.AGE cannot be opened: " + error.message + ".",
                "Press any key for the data path.");
    return false;
  }
  sealedPath_ = sealed;
  files_.keepInMemory(plain, [this] { load(); });
  return true;
}

void SealedCardFile::showNotice() {
  if (notice_.empty()) return;
  app_.kit.showOverRow(kRows, notice_, Role::kNotice);
  notice_.clear();
}

void SealedCardFile::runChoice(int choice, const std::function<void()>& dispatch) {
  if (!sealed()) {
    dispatch();
    return;
  }
  if (choice == kEncodeChoice) {
    showRefusal("The card file is sealed (MDX.AGE): encoding would write its cards",
                "readable, so it is not done. Press any key.");
    return;
  }
  const ChoiceInMemory inMemory(files_);
  // What the choice changed before it was given up, or before the program was told to end, is
  // kept as it would be in a plain card file.
  try {
    dispatch();
  } catch (const OperationAbandoned&) {
    save();
    throw;
  } catch (const ProgramExit&) {
    save();
    throw;
  } catch (const TerminationRequest&) {
    // The signal that ends the program does not stop this save as well.
    const Os::InterruptionsHeld held(files_);
    save();
    throw;
  }
  save();
  if (!files_.allLocked() && !warnedUnlocked_) {
    warnedUnlocked_ = true;
    notice_ = kNotLocked;
  }
}

void SealedCardFile::load() {
  MenuChoice& choice = app_.choice();
  // MDX.AGE removed meanwhile (unsealed elsewhere): there are no cards.
  struct stat status {};
  if (choice.os().lstat(sealedPath_, &status) < 0 && errno == ENOENT) {
    files_.setMissing();
    return;
  }
  try {
    files_.setData(openSealedCards(choice, sealedPath_, *key_, changedHeader()));
  } catch (const SealError& error) {
    Kit& kit = app_.kit;
    kit.beep();
    kit.showOverRow(kRows, " MDX.AGE cannot be opened: " + error.message + ". Press any key.",
                    Role::kNotice);
    kit.waitKey();
    kit.liftOverRow();
    throw OperationAbandoned{};
  }
}

void SealedCardFile::save() {
  if (!files_.changed()) return;
  // A choice that removed the card file altogether leaves MDX.AGE as it was.
  const SecretBytes* plain = files_.data();
  if (plain == nullptr) return;
  MenuChoice& choice = app_.choice();
  const MenuChoice::Stake stake(choice, "the changes to the cards");
  sealCardsBack(choice, sealedPath_, *key_, changedHeader(), *plain);
  files_.markSaved();
}

ChangedHeader SealedCardFile::changedHeader() {
  return [this](const SealHeader& header) -> const SealKey& {
    unlockChangedHeader(header);
    return *key_;
  };
}

void SealedCardFile::unlockChangedHeader(const SealHeader& header) {
  ScreenModel& screen = app_.kit.screen();
  const ScreenModel saved = screen;
  std::optional<SealKey> key = askPassphrase(header, kAgainNote);
  putBack(screen, saved);
  if (!key) throw OperationAbandoned{};
  key_ = std::move(key);
}

std::optional<SealKey> SealedCardFile::askPassphrase(const SealHeader& header,
                                                     std::string_view note) {
  Kit& kit = app_.kit;
  for (;;) {
    kit.clearScreen();
    kit.use(Role::kNormal);
    kit.moveCursor(15, 7);
    kit.writeText(note);
    kit.use(Role::kFrame);
    drawFrame(kit, 11, 5, 69, 13);
    kit.moveCursor(12, 7);
    SecretText typed;
    const bool entered =
        kit.readSecret(kPrompt, EntryRules::kWholeLine, typed, Kit::EmptyEscape::kGoesBack);
    kit.use(Role::kNormal);
    if (!entered) return std::nullopt;
    const SecretBytes passphrase(typed.view().data(), typed.view().size());
    typed.wipe();
    if (passphrase.empty()) {
      kit.beep();
      continue;
    }
    try {
      return unlockHeader(header, passphrase.view());
    } catch (const SealError& error) {
      if (error.failure != SealFailure::kWrongPassphrase) throw;
    }
    kit.beep();
    note = kWrongNote;
  }
}

void SealedCardFile::showRefusal(std::string_view first, std::string_view second) {
  drawNotice(app_.kit, 3, 74, first, second);
  app_.kit.waitKey();
}

}  // namespace talveron
