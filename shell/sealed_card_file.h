// The full-screen program on a sealed card file. When the data path holds MDX.AGE and no MDX.DAT,
// the passphrase is asked right after the data path, and from then on every menu choice works on
// MDX.DAT kept in memory by the program's system seam: read afresh from MDX.AGE at the choice's
// first look at it, and, when the choice changed it, sealed back into MDX.AGE as a rewrite, under
// the choice's lock, before the menu returns. The same header is written again with a fresh
// payload nonce, so a save derives no key; a header that changed on the disk meanwhile (the file
// sealed again elsewhere) is met by asking for the passphrase again.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "seal/age_format.h"
#include "seal/sealed_cards.h"
#include "seal/sealed_os.h"

namespace talveron {

class SealedCardFile {
 public:
  SealedCardFile(App& app, SealedOs& files) : app_(app), files_(files) {}

  // Right after the data path is typed. When it holds MDX.AGE and no MDX.DAT, asks for the
  // passphrase until one opens the file and keeps the card file in memory from then on; false
  // when the user went back to the data path (ESCAPE, or a file that cannot be opened). With
  // both files MDX.DAT is used, and the menu's bottom row says once that MDX.AGE is left alone.
  bool open();
  bool sealed() const { return key_.has_value(); }

  // After the menu is drawn: says once, on its bottom row, what the user should know about the
  // sealed file (that it is left alone, or that its cards could not be locked in memory).
  void showNotice();

  // Runs menu choice `choice` (by `dispatch`) on the card file in memory and seals it back when
  // it changed, however the choice ends. Encoding (choice 7) is refused: it would write the cards
  // readable.
  void runChoice(int choice, const std::function<void()>& dispatch);

 private:
  // The SealedOs's loader: MDX.DAT as MDX.AGE holds it now.
  void load();
  void save();
  // The key for a header that differs from the one held: the passphrase is asked again over the
  // current screen, which is put back afterwards. Going back abandons the menu choice.
  void unlockChangedHeader(const SealHeader& header);
  ChangedHeader changedHeader();
  // Asks for the passphrase in the box until it opens `header`; nothing on ESCAPE.
  // `note` stands below the box.
  std::optional<SealKey> askPassphrase(const SealHeader& header, std::string_view note);
  // A notice in a box across the middle of the screen, until a key is pressed.
  void showRefusal(std::string_view first, std::string_view second);

  App& app_;
  SealedOs& files_;
  std::string sealedPath_;  // MDX.AGE of the data path
  std::optional<SealKey> key_;
  std::string notice_;  // shown once on the menu's bottom row
  bool warnedUnlocked_ = false;
};

}  // namespace talveron
