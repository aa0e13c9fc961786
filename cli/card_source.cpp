#include "cli/card_source.h"

#include <sys/stat.h>

#include "cli/card_text.h"
#include "cli/command_failures.h"
#include "io/control_bytes.h"
#include "io/data_path.h"
#include "io/input_file.h"

namespace talveron {
namespace {

bool exists(Os& os, const std::string& path) {
  struct stat status {};
  return os.stat(path, &status) == 0;
}

}  // namespace

std::string cardDirectoryFile(Os& os, std::string_view dataPath, std::string_view name) {
  std::string directory = hostPath(dataPath);
  struct stat status {};
  if (!directory.empty() && !directory.ends_with('/') && os.stat(directory, &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    directory += '/';
  }
  // The whole name is mapped, as a typed data path followed by the name is.
  return directory == hostPath(dataPath) ? dataFileName(dataPath, name)
                                         : directory + std::string(name);
}

void refuseSealedCardFile(Os& os, std::string_view dataPath) {
  const std::string sealed = cardDirectoryFile(os, dataPath, "MDX.AGE");
  if (exists(os, sealed) && !exists(os, cardDirectoryFile(os, dataPath, "MDX.DAT"))) {
    throw CommandFailed{escapeControlBytes(sealed) +
                        " is sealed; opening a sealed card file from the command line is not "
                        "available yet"};
  }
}

WholeCardFile::WholeCardFile(MenuChoice& choice, const std::string& path)
    : reader_(InputFile::open(choice, path)) {}

bool WholeCardFile::next(CardRecord& card) {
  if (reader_.atEnd()) return false;
  reader_.readCard(card);
  return true;
}

void forEveryCard(MenuChoice& choice, const std::string& path,
                  const std::function<void(const CardRecord&)>& each) {
  WholeCardFile file(choice, path);
  CardRecord card;
  while (file.next(card)) each(card);
}

}  // namespace talveron
