// `talveron git-setup`: makes a git work tree merge and diff its card files with TALVERON. It
// writes the two lines of .gitattributes at the top of the work tree that send MDX.DAT and
// MDX.AGE to the driver named "talveron", and the repository's own config for it: the merge
// driver (`PROGRAM merge %O %A %B`), its name, the textconv (`PROGRAM textconv`) and
// `diff.talveron.binary`. Whatever is in place already is left as it is, so a second run changes
// nothing. git runs from a fixed list of arguments, never through a shell.
#pragma once

#include <string>

#include "io/menu_choice.h"

namespace talveron {

// Sets up the work tree that holds `directory`; `program` is this program's own path, as the
// config names it. The line that says what was done. Throws SyncFailed (not in a git work tree,
// git not there or failing), or the device error of a failed step through the recovery.
std::string setUpGit(MenuChoice& choice, const std::string& directory, const std::string& program);

// A word for a shell (git runs the driver's command line through one): as it is when it holds
// only characters no shell treats specially, otherwise in single quotes.
std::string shellWord(const std::string& word);

}  // namespace talveron
