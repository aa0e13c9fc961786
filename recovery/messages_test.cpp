/*
 * Checks the exact wording of fatalReport once escapeControlBytes has made the control bytes in
 * its targets visible.
 */
#include "recovery/messages.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "io/control_bytes.h"

namespace talveron {
namespace {

TEST(FatalReport, NamesTheStepTheTargetAndTheSystemTextWithControlBytesShown) {
  // The first two errors map to code 0, so their reports end in the system's text; the third has
  // only a code. Its literal is split after \x9b because a hex escape would take the 2 as another
  // digit.
  const struct {
    DeviceError error;
    const char* report;
  } cases[] = {
      {systemFailure(DeviceKind::kFile, "open", "\x1b]0;x\x07\x1b[2J/MDX.DAT", ELOOP),
       "talveron: cannot open \\e]0;x\\x07\\e[2J/MDX.DAT: Too many levels of symbolic links"},
      {systemFailure(DeviceKind::kModem, "open", "/dev/ttyS9\n", ENOENT),
       "talveron: cannot open /dev/ttyS9\\n: No such file or directory"},
      {DeviceError{kDeviceFault, "print with",
                   "lp -d \x9b"
                   "2J",
                   0, "lp: gone"},
       "talveron: cannot print with lp -d \\x9b2J (error code 25)"},
  };
  // As standard error shows it.
  for (const auto& c : cases) EXPECT_EQ(escapeControlBytes(fatalReport(c.error)), c.report);
}

}  // namespace
}  // namespace talveron
