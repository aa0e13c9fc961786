// A card reader over bytes held in memory, through the real input file, for the fuzz targets.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cardfile/card_reader.h"
#include "io/files.h"
#include "io/os.h"
#include "io/recovery.h"
#include "screen/kit.h"
#include "shell/screen_recovery.h"
#include "tests/support/scripted_terminal.h"

namespace talveron::fuzzing {

inline std::unique_ptr<CardReader> readerOver(Os& os, Recovery& recovery,
                                              const std::string& bytes) {
  const int fd = memfd_create("cards", 0);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  auto file = InputFile::open(os, recovery, "/proc/self/fd/" + std::to_string(fd));
  close(fd);
  return std::make_unique<CardReader>(std::move(file));
}

// What the readers need around them. A read of a file in memory does not fail, so the recovery
// never shows anything.
struct ReaderContext {
  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
  ScreenRecovery failures{kit};
  Recovery recovery{failures};
  Os os;

  std::unique_ptr<CardReader> readerOver(const std::string& bytes) {
    return fuzzing::readerOver(os, recovery, bytes);
  }
};

}  // namespace talveron::fuzzing
