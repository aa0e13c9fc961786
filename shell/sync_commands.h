// The commands that let git carry the card file between two machines: `merge BASE OURS THEIRS`
// (git's merge driver), `textconv FILE` (the cards as text, for git diff and git log -p) and
// `git-setup [PATH]` (a work tree set up to use them). Each takes its own arguments, has its own
// --help, and ends as every command does (cli/command_run.h); merge has status 1 when cards are
// left in conflict, so git marks the file unmerged.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "io/os.h"
#include "seal/passphrase_prompt.h"

namespace talveron {

bool isSyncCommand(std::string_view word);

// Runs the command named by the first argument; its status (2 for a usage error). `program` is
// this program's own path, which git-setup writes into git's config.
int runSyncCommand(std::span<const std::string_view> arguments, Os& os, PassphrasePrompt& prompt,
                   const std::string& program, std::ostream& out, std::ostream& err);

// This program's own path, from the system; "talveron" (looked up on PATH) when it cannot tell.
std::string ownProgramPath(Os& os);

}  // namespace talveron
