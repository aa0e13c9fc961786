// Menu choice 6: delete cards by name. The pass shows every card of the name in the whole file
// and asks about it; the file is then written again with every card not dropped, in file order,
// through a new file renamed into place.
#pragma once

#include <memory>
#include <string>

#include "shell/app.h"
#include "shell/files.h"

namespace talveron {

struct DeletionPass {
  std::string lastAnswer = "n";         // the last answer typed; "Y" or "y" shows "Record Deleted"
  long keptCount = 0;                   // every card written back, however many the file holds
  std::unique_ptr<OutputFile> rewrite;  // the new data file, put in place by finishDeletion
};

void deleteCard(App& app);

// Reads the whole data file and asks about each card named `name`; the cards kept are written to
// the new file as they stood in the old one, and the first 50 of them fill the table.
DeletionPass pickCardsToDelete(App& app, const std::string& name);

// Puts the new data file in place and shows the closing screen.
void finishDeletion(App& app, DeletionPass& pass);

}  // namespace talveron
