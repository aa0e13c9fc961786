// The program's memory holds card numbers and passwords: no core dump may carry them to disk.
#pragma once

namespace talveron {

// Turns core dumps off for the rest of the run: the process is no longer dumpable (no core, and
// other processes of the user cannot attach to it or read its memory) and its core size limit,
// soft and hard, is 0, so a program it starts cannot raise it again.
void disableCoreDumps();

}  // namespace talveron
