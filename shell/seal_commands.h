// The commands `talveron seal [PATH]` and `talveron unseal [PATH]`: MDX.DAT of the data path
// sealed into MDX.AGE under a passphrase, and back. Outside the screens: a failure is one line
// for standard error.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_failures.h"
#include "io/os.h"
#include "recovery/recovery.h"
#include "seal/age_format.h"
#include "seal/passphrase_prompt.h"

namespace talveron {

struct SealCommand {
  bool seal = true;      // false: unseal
  std::string dataPath;  // as typed; empty for the current directory
  int workFactor = kDefaultWorkFactor;
};

// Runs the command; throws CommandFailed.
void runSealCommand(const SealCommand& command, Os& os, PassphrasePrompt& prompt);

// The same for main: the exit status, with the failure's line on standard error.
int sealCommandStatus(const SealCommand& command, Os& os, PassphrasePrompt& prompt);

}  // namespace talveron
