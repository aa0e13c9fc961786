#include "shell/main_menu.h"

#include <string_view>

#include "cards/add_cards.h"
#include "cards/change_card.h"
#include "cards/delete_card.h"
#include "cards/list_cards.h"
#include "cards/show_card.h"
#include "encoding/encode_decode.h"
#include "lostcard/lost_card_report.h"
#include "screen/boxes.h"
#include "screen/program_exit.h"

namespace talveron {
namespace {

constexpr FrameText kMenuLines[] = {
    {3, 34, "*** MENU ***"},
    {5, 24, "1 - Display Credit Card List"},
    {7, 24, "2 - Display Specific Record's Data"},
    {9, 24, "3 - Create/Add Credit Card Data"},
    {11, 24, "4 - Change Credit Card Data"},
    {13, 24, "5 - Report Lost or Damaged Cards"},
    {15, 24, "6 - Delete Credit Card"},
    {17, 24, "7 - Encode/Decode Data File"},
    {19, 24, "8 - Exit Program"},
    {21, 30, "Enter selection number:"},
};

}  // namespace

const MenuEntry kMenuFunctions[7] = {
    {1, listCards},       {2, showCard},   {3, addCards},       {4, changeCard},
    {5, reportLostCards}, {6, deleteCard}, {7, encodeOrDecode},
};

void showMainMenu(Kit& kit) {
  kit.clearScreen();
  kit.use(Role::kFrame);
  drawFrame(kit, 1, 12, 54, 23, kMenuLines);
  kit.use(Role::kNormal);
}

int readMenuChoice(Kit& kit) {
  for (;;) {
    // The menu takes the number a key's character starts; a key without one gives 0.
    const char character = kit.waitKey().asCharacter();
    const float choice = numericValue(std::string_view(&character, 1));
    if (choice >= 1 && choice <= 8) return static_cast<int>(choice);
    kit.beep();
  }
}

void returnToMenu(Kit& kit) {
  kit.clearScreen();
  kit.use(Role::kNormal);
}

void exitProgram(App& app) {
  app.kit.use(Role::kExit);
  app.kit.clearScreen();
  throw ProgramExit{0};
}

void runMainMenu(App& app, SealedCardFile& sealed) {
  for (;;) {
    showMainMenu(app.kit);
    sealed.showNotice();
    const int choice = readMenuChoice(app.kit);
    if (choice == 8) exitProgram(app);
    try {
      // The lock, the names typed for files and the channels last for one choice: when it
      // returns, or the user goes back, whatever it still had open is dropped, which leaves every
      // file as it was.
      const ChoiceScope scope(app);
      sealed.runChoice(choice, [&] {
        for (const MenuEntry& entry : kMenuFunctions) {
          if (entry.choice == choice) entry.function(app);
        }
      });
    } catch (const OperationAbandoned&) {
    }
    // Every function ends by going back to the menu, whatever colours it left.
    returnToMenu(app.kit);
  }
}

}  // namespace talveron
