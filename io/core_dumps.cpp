#include "io/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace talveron {

void disableCoreDumps() {
  // Neither call can fail for a process lowering its own settings; there is nothing to retry.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const struct rlimit none { 0, 0 };
  setrlimit(RLIMIT_CORE, &none);
}

}  // namespace talveron
