// The main menu, its dispatch table, the way back to it and the exit.
#pragma once

#include "app/app.h"
#include "shell/sealed_card_file.h"

namespace talveron {

using MenuFunction = void (*)(App&);

struct MenuEntry {
  int choice;
  MenuFunction function;
};

// The functions behind the menu keys 1 to 7.
extern const MenuEntry kMenuFunctions[7];

// Draws the menu box on a cleared screen and leaves the cursor at the start of row 24.
void showMainMenu(Kit& kit);

// Polls until one of the keys 1 to 8 is pressed; every other key beeps.
int readMenuChoice(Kit& kit);

// Ends every menu function: the screen is cleared in the current colours and the colours set
// back to yellow on black; the menu is then drawn afresh.
void returnToMenu(Kit& kit);

// Menu choice 8: closes every channel, leaves a white-on-black screen and ends with status 0.
[[noreturn]] void exitProgram(App& app);

// The menu loop; it ends only through exitProgram (or an error that ends the program). Every
// choice runs through `sealed`, which seals back what a choice changed on a sealed card file.
[[noreturn]] void runMainMenu(App& app, SealedCardFile& sealed);

}  // namespace talveron
