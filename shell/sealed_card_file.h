// The screens' side of the card store on a sealed card file. When the data path holds MDX.AGE
// and no MDX.DAT, the passphrase is asked right after the data path, in a box like the encode
// password's; from then on every menu choice works on the cards as the store picks them, and a
// choice that changed cards held in memory has them sealed back before the menu returns. The
// passphrase is asked again over the current screen when the file was sealed meanwhile (by
// another program, or again under another passphrase), and a sealed file that cannot be opened is
// said on the bottom row.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "store/sealed_file_dialog.h"

namespace talveron {

class SealedCardFile : public SealedFileDialog {
 public:
  explicit SealedCardFile(App& app) : app_(app) { app_.store.setDialog(*this); }

  // Right after the data path is typed. When it holds MDX.AGE and no MDX.DAT, asks for the
  // passphrase until one opens the file; false when the user went back to the data path
  // (ESCAPE, or a file that cannot be opened). With both files MDX.DAT is used, and the menu's
  // bottom row says once that MDX.AGE is left alone.
  bool open();
  bool sealed() const { return app_.store.form() == CardForm::kSealed; }

  // After the menu is drawn: says once, on its bottom row, what the user should know about the
  // sealed file (that it is left alone, or that its cards could not be locked in memory).
  void showNotice();

  // Runs menu choice `choice` (by `dispatch`) and, however the choice ends, seals back the cards
  // it changed on a sealed file. Encoding (choice 7) is refused on a sealed file: it would write
  // the cards readable.
  void runChoice(int choice, const std::function<void()>& dispatch);

  std::optional<SecretBytes> askPassphrase(const PassphraseQuestion& question) override;
  [[noreturn]] void refuse(const std::string& file, const SealError& error) override;
  // Said once on the menu's bottom row, after the choice.
  void tellNotLocked() override;

 private:
  // Asks in the box over a cleared screen; nothing on ESCAPE.
  std::optional<SecretBytes> askInBox(std::string_view note);
  // A notice in a box across the middle of the screen, until a key is pressed.
  void showRefusal(std::string_view first, std::string_view second);
  bool refusesEncoding();

  App& app_;
  bool starting_ = false;  // the passphrase is asked right after the data path
  std::string notice_;     // shown once on the menu's bottom row
};

}  // namespace talveron
