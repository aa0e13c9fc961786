// Reads cards from the data file field by field: quoted and unquoted texts, numbers by the
// number rule, CR LF (or a lone LF) as line end, fields taken in sequence across lines, and a
// Ctrl+Z as the end of the file. A quote left open ends at its line's end. A card cut short by the
// end of the file reads its missing fields as empty texts and zeros.
#pragma once

#include <memory>
#include <string>

#include "cardfile/card_record.h"
#include "io/input_file.h"

namespace talveron {

class CardReader : public Channel {
 public:
  explicit CardReader(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}

  // True when no card is left: the end of the file, a Ctrl+Z, or only blanks and line ends
  // before them (an empty last line is no card).
  bool atEnd();
  void readCard(CardRecord& card);
  // The same, telling how many of the eight fields the data holds: fewer than eight only for a
  // last card that the data leaves unfinished. A comma just before the end counts as opening
  // the next field, which the line end that an append writes first then closes.
  int readCardCounting(CardRecord& card);
  // The name alone, then the seven other fields of the same card, or a skip past them that
  // takes the same bytes without keeping the fields.
  void readName(CardRecord& card);
  void readRest(CardRecord& card);
  void skipRest();
  // Between these two, every byte read is also appended to `raw`: the card as it stands.
  void beginRaw(std::string& raw) {
    raw.clear();
    file_->startTap(&raw);
  }
  void endRaw() { file_->stopTap(); }

  // Everything left in the file from here on, byte for byte (what follows a Ctrl+Z).
  void readRemainder(std::string& out);

  void close() override { file_->close(); }

 private:
  int peek() {
    const int c = file_->peek();
    return c == 26 ? -1 : c;
  }
  void readText(std::string& text);
  float readNumber();
  void skipText();
  void skipNumber();

  std::unique_ptr<InputFile> file_;
  std::string scratch_;
  bool endedByComma_ = false;  // the last field read was ended by a comma
};

}  // namespace talveron
