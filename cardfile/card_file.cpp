/*
 * Reads and adds cards on top of the io layer's files. An append opens the file with
 * lastCardCompletion as a callback, runs the caller's hook, writes one line per card and closes.
 * The callback counts the old data's fields through a CardReader.
 */
#include "cardfile/card_file.h"

#include <vector>

#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "io/files.h"

namespace talveron {

std::unique_ptr<CardReader> openCardReader(MenuChoice& choice, const std::string& path,
                                           Locking locking) {
  return std::make_unique<CardReader>(InputFile::open(choice, path, locking));
}

std::string lastCardCompletion(InputFile& data) {
  const int fields = CardReader(data).fieldsOfLastCard();
  if (fields == 8) return "";
  constexpr std::string_view kEmptyFields[] = {"\"\"", "\"\"", "\"\"", "\"\"",
                                               "\"\"", "\"\"", "0",    "0"};
  std::string completion;
  // With 2 fields present, fields 2 to 7 are added: four empty texts, 0 and 0. A comma follows
  // each but the last, which gets CR LF.
  for (int field = fields; field < 8; ++field) {
    completion += kEmptyFields[field];
    completion += field < 7 ? "," : "\r\n";
  }
  return completion;
}

std::unique_ptr<AppendFile> openForAdding(MenuChoice& choice, const std::string& path) {
  return AppendFile::open(choice, path, lastCardCompletion);
}

void appendCards(MenuChoice& choice, const std::string& path, std::span<const CardRecord> cards,
                 const std::function<void(const std::string& file)>& whileLocked) {
  const std::unique_ptr<AppendFile> file = openForAdding(choice, path);
  if (whileLocked) whileLocked(file->path());
  for (const CardRecord& card : cards) file->write(cardLine(card));
  file->close();
}

}  // namespace talveron
