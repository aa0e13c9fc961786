// The key sequences the program knows beyond the terminal's own description: what xterm, the
// VT220 family and rxvt send for the editing and function keys, the modified arrows and End, and
// the keypad in application mode (ESC O p to ESC O y, ESC O M, ...), whose keys are the
// characters printed on them. TERM often names a terminal close to the real one but not the
// same.
#pragma once

#include <string>

#include "terminal/key_decoder.h"

namespace talveron {

// True when no known sequence is a start of `bytes` and `bytes` is the start of none, so that
// binding it changes no other key.
bool isFreeSequence(const KeySequences& sequences, const std::string& bytes);

// The terminal's sequences with the keypad's characters in place of what the description says
// of those sequences, and each common one added where it is free.
KeySequences withCommonSequences(KeySequences terminal);

}  // namespace talveron
