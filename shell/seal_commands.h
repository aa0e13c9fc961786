// The commands `talveron seal [PATH]` and `talveron unseal [PATH]`: MDX.DAT of the data path
// sealed into MDX.AGE under a passphrase, and back. Outside the screens: a failure is one line
// for standard error.
#pragma once

#include <string>
#include <string_view>

#include "io/os.h"
#include "io/recovery.h"
#include "seal/age_format.h"
#include "seal/passphrase_prompt.h"

namespace talveron {

// A command that cannot go on: the one line it reports (without "talveron: ").
struct CommandFailure {
  std::string line;
};

// The recovery's handler outside the screens: no step is tried again, the failure is the
// command's line.
class CommandLineFailures : public FailureHandler {
 public:
  std::optional<std::string> meet(const DeviceError& error, std::string_view atStake) override;
};

struct SealCommand {
  bool seal = true;      // false: unseal
  std::string dataPath;  // as typed; empty for the current directory
  int workFactor = kDefaultWorkFactor;
};

// No core file of this process is ever written, and no other process of the user may read its
// memory: it holds plain cards and passphrases.
void keepOutOfCoreFiles();

// Runs the command; throws CommandFailure.
void runSealCommand(const SealCommand& command, Os& os, PassphrasePrompt& prompt);

// The same for main: the exit status, with the failure's line on standard error.
int sealCommandStatus(const SealCommand& command, Os& os, PassphrasePrompt& prompt);

}  // namespace talveron
