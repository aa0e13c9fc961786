// A card reader over bytes held in memory, through the real input file, for the fuzz targets.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/card_reader.h"
#include "io/files.h"
#include "io/menu_choice.h"
#include "io/os.h"
#include "recovery/recovery.h"
#include "screen/kit.h"
#include "shell/screen_recovery.h"
#include "tests/support/scripted_terminal.h"

namespace talveron::fuzzing {

// What the readers need around them. A read of a file in memory does not fail, so the recovery
// never shows anything.
struct ReaderContext {
  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
  ScreenRecovery failures{kit};
  Recovery recovery{failures};
  Os os;
  MenuChoice choice{os, recovery};
  std::vector<int> files;  // the files in memory, open for as long as their readers may read

  ReaderContext() = default;
  ReaderContext(const ReaderContext&) = delete;
  ReaderContext& operator=(const ReaderContext&) = delete;
  ~ReaderContext() {
    for (const int fd : files) close(fd);
  }

  std::unique_ptr<CardReader> readerOver(const std::string& bytes) {
    const int fd = memfd_create("cards", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
      std::abort();
    }
    files.push_back(fd);
    return std::make_unique<CardReader>(InputFile::overDescriptor(choice, "cards", fd));
  }
};

}  // namespace talveron::fuzzing
