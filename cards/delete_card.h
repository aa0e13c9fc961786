// Menu choice 6: delete cards by name. The pass shows every card of the name in the whole file
// and asks about it; the file is then written again with every card not dropped, in file order,
// as card lines, through a new file renamed into place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "io/files.h"

namespace talveron {

struct DeletionPass {
  std::string name;                  // the cards asked about
  std::string lastAnswer = "n";      // the last answer typed; "Y" or "y" shows "Record Deleted"
  long keptCount = 0;                // every card written back, however many the file holds
  std::vector<bool> dropped;         // the answer for each card of the name, in file order
  std::unique_ptr<Rewrite> rewrite;  // the new data file, written while the pass reads
};

void deleteCard(App& app);

// Reads the whole data file and asks about each card named `name`; the cards kept are streamed
// to the new file as card lines, and the first 50 of them fill the table. Nothing is reported
// during the pass: a failure to write the new file is met after it, by finishDeletion.
DeletionPass pickCardsToDelete(App& app, const std::string& name);

// Puts the new data file in place (written again from the old one, with the answers already
// given, after any failure) and shows the closing screen.
void finishDeletion(App& app, DeletionPass& pass);

}  // namespace talveron
