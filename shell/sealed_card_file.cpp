#include "shell/sealed_card_file.h"

#include <string_view>

#include "encoding/encode_decode.h"
#include "screen/boxes.h"
#include "screen/program_exit.h"
#include "screen/secret_text.h"
#include "shell/screen_recovery.h"

namespace talveron {
namespace {

constexpr int kEncodeChoice = 7;
constexpr std::string_view kPrompt = "Enter passphrase: ";
constexpr std::string_view kFirstNote =
    "MDX.AGE is sealed. ESCAPE on an empty entry: back to the data path.";
constexpr std::string_view kAgainNote =
    "MDX.AGE was sealed again meanwhile. ESCAPE: back to the menu.";
constexpr std::string_view kMeanwhileNote =
    "The cards were sealed meanwhile (MDX.AGE). ESCAPE: back to the menu.";
constexpr std::string_view kWrongNote =
    "Wrong passphrase: it does not open MDX.AGE. Try again, or ESCAPE.";
constexpr std::string_view kBothFiles = " MDX.DAT is used; MDX.AGE is left alone.";
// Fits the row: the cards could not all be kept out of swap.
constexpr std::string_view kNotLocked =
    " The limit on locked memory (ulimit -l) is too low: the cards may reach swap.";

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
  CardStore& store = app_.store;
  store.setDataPath(app_.dataPath);
  starting_ = true;
  try {
    const ChoiceScope scope(app_);
    const CardFilesFound found = store.look(app_.choice());
    if (found.plain && found.sealed) notice_ = kBothFiles;
    if (!found.plain && found.sealed) store.openAtStart(app_.choice());
  } catch (const OperationAbandoned&) {
    starting_ = false;
    return false;
  }
  starting_ = false;
  return true;
}

void SealedCardFile::showNotice() {
  if (notice_.empty()) return;
  app_.kit.showOverRow(kRows, notice_, Role::kNotice);
  notice_.clear();
}

bool SealedCardFile::refusesEncoding() {
  if (app_.store.formOnDisk(app_.choice()) == CardForm::kPlain) return false;
  refuseEncodingSealed(app_.kit);
  return true;
}

void SealedCardFile::runChoice(int choice, const std::function<void()>& dispatch) {
  if (choice == kEncodeChoice && refusesEncoding()) return;
  CardStore& store = app_.store;
  // What the choice changed before it was given up, or before the program was told to end, is
  // kept as it would be in a plain card file.
  try {
    dispatch();
  } catch (const OperationAbandoned&) {
    store.finish(app_.choice());
    throw;
  } catch (const ProgramExit&) {
    store.finish(app_.choice());
    throw;
  } catch (const TerminationRequest&) {
    // The signal that ends the program does not stop this save as well.
    const Os::InterruptionsHeld held(app_.os);
    const Os::InterruptionsHeld heldOnDisk(store.disk());
    store.finish(app_.choice());
    throw;
  }
  store.finish(app_.choice());
}

std::optional<SecretBytes> SealedCardFile::askPassphrase(const PassphraseQuestion& question) {
  if (question.wrongBefore) app_.kit.beep();
  if (starting_) return askInBox(question.wrongBefore ? kWrongNote : kFirstNote);
  // In the middle of a choice: over the current screen, which is put back afterwards.
  ScreenModel& screen = app_.kit.screen();
  const ScreenModel saved = screen;
  const std::string_view note = question.wrongBefore                              ? kWrongNote
                                : question.why == PassphraseFor::kSealedMeanwhile ? kMeanwhileNote
                                                                                  : kAgainNote;
  std::optional<SecretBytes> passphrase = askInBox(note);
  // Going back here loses what the choice holds (cards typed): asked first, as everywhere.
  while (!passphrase && !confirmGoingBack(app_.kit, kRows, question.atStake)) {
    passphrase = askInBox(note);
  }
  putBack(screen, saved);
  return passphrase;
}

void SealedCardFile::refuse(const std::string& /*file*/, const SealError& error) {
  Kit& kit = app_.kit;
  if (starting_) {
    showRefusal("MDX.AGE cannot be opened: " + error.message + ".",
                "Press any key for the data path.");
    throw OperationAbandoned{};
  }
  kit.beep();
  kit.showOverRow(kRows, " MDX.AGE cannot be opened: " + error.message + ". Press any key.",
                  Role::kNotice);
  kit.waitKey();
  kit.liftOverRow();
  throw OperationAbandoned{};
}

void SealedCardFile::tellNotLocked() {
  notice_ = kNotLocked;
}

std::optional<SecretBytes> SealedCardFile::askInBox(std::string_view note) {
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
    const bool entered = kit.readPassphrase(kPrompt, typed);
    kit.use(Role::kNormal);
    if (!entered) return std::nullopt;
    SecretBytes passphrase(typed.view().data(), typed.view().size());
    typed.wipe();
    if (!passphrase.empty()) return passphrase;
    kit.beep();
  }
}

void SealedCardFile::showRefusal(std::string_view first, std::string_view second) {
  drawNotice(app_.kit, 3, 74, first, second);
  app_.kit.waitKey();
}

}  // namespace talveron
