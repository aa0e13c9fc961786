// The card file a command works on, and every card in it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cardfile/card_reader.h"
#include "cardfile/card_record.h"
#include "io/menu_choice.h"
#include "io/os.h"

namespace talveron {

// The host name of a file of the data directory given as PATH: mapped as a data path typed at
// the start (drive letters, backslashes, "~/"), and followed directly by the file's name, except
// that a PATH naming a directory without a closing "/" is taken as that directory ("--data
// ~/cards" is ~/cards/MDX.DAT, as people expect of a command).
std::string cardDirectoryFile(Os& os, std::string_view dataPath, std::string_view name);

// Throws CommandFailed when the card file of the data path is sealed (MDX.AGE without MDX.DAT):
// it cannot be opened from the command line yet.
void refuseSealedCardFile(Os& os, std::string_view dataPath);

// The whole data file, card after card, however many it holds; opened at once, so a file that
// cannot be read fails before anything is written.
class WholeCardFile {
 public:
  WholeCardFile(MenuChoice& choice, const std::string& path);
  // The next card in file order; false after the last one.
  bool next(CardRecord& card);

 private:
  CardReader reader_;
};

// Every card of the whole data file, in file order.
void forEveryCard(MenuChoice& choice, const std::string& path,
                  const std::function<void(const CardRecord&)>& each);

}  // namespace talveron
