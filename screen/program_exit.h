// The ways out of the program that unwind the stack, so that open files are closed and
// temporary files removed before the terminal is given back.
#pragma once

#include <string>

namespace talveron {

// An ordinary end with an exit status (menu choice 8: 0; Ctrl+C in an entry: 130).
struct ProgramExit {
  int status;
};

// A termination signal arrived; the program ends as that signal would end it.
struct TerminationRequest {
  int signal;
};

// An error the program does not recover from; the report goes to standard error.
struct FatalError {
  std::string report;
};

}  // namespace talveron
