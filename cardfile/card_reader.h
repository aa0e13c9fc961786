// Reads cards from the data file field by field: quoted and unquoted texts, numbers by the
// number rule, CR LF (or a lone LF) as line end, fields taken in sequence across lines, and a
// Ctrl+Z as the end of the file. A quote left open ends at its line's end. A card cut short by the
// end of the file reads its missing fields as empty texts and zeros. A text is kept to its first
// 255 characters and a number read from its first 255, whatever the field holds, so memory stays
// bounded.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "io/input_file.h"

namespace talveron {

class CardReader : public Channel {
 public:
  explicit CardReader(std::unique_ptr<InputFile> file)
      : owned_(std::move(file)), file_(owned_.get()) {}
  // Reads a file that stays its owner's.
  explicit CardReader(InputFile& file) : file_(&file) {}

  // True when no card is left: the end of the file, a Ctrl+Z, a NUL where a card would start, or
  // only blanks and line ends before them (an empty last line is no card).
  bool atEnd();
  void readCard(CardRecord& card);
  // The same, telling how many of the eight fields the data holds: fewer than eight only for a
  // last card that the data leaves unfinished. A comma just before the end counts as opening
  // the next field, which the line end that an append writes first then closes.
  int readCardCounting(CardRecord& card);
  // Whether the card read last had a field longer than a record keeps (read as its first
  // characters): written back from its record it would lose the rest, so a card that is kept is
  // copied as it stands instead (copyLastCard).
  bool lastCardCut() const { return cut_; }
  // Hands the bytes of the card read last, as they stand in the file, to `sink` block by block,
  // read again from the file (a card of any length, in bounded memory).
  void copyLastCard(const std::function<void(std::string_view)>& sink) {
    file_->readAgain(cardStart_, file_->position(), sink);
  }
  // Where the reader is in the file: after atEnd(), where the next card starts.
  off_t position() const { return file_->position(); }
  // Reads the cards from `from` (where one started) up to `to` (where one ended) again, exactly
  // as they were read the first time (InputFile::reread).
  void reread(off_t from, off_t to) {
    file_->reread(from, to);
    noLineEndBefore_ = 0;
  }
  // The name alone, then the seven other fields of the same card, or a skip past them that
  // takes the same bytes without keeping the fields.
  void readName(CardRecord& card);
  void readRest(CardRecord& card);
  void skipRest();

  // The run of cards ahead that are card lines (cardLineLength) lying whole in the bytes read
  // ahead, at most `most` of them, up to the first that is not or whose name is `*stop` (when
  // `stop` is set); `count` is set to how many it holds. Nothing is taken until takeCardLines().
  // Call it where a card starts (after atEnd()). Each line is found with memchr, never looked for
  // further than a card line can reach, so this costs next to nothing where the data is not card
  // lines.
  std::string_view cardLinesAhead(const std::string* stop, long most, long& count);
  void takeCardLines(std::string_view lines) { file_->skip(lines.size()); }
  // Reads every card left, up to the end of the data; how many of the eight fields the last one
  // holds, as readCardCounting tells (8 when there is none).
  int fieldsOfLastCard();
  // Everything left in the file from here on, byte for byte (what follows a Ctrl+Z), handed to
  // `sink` block by block as it is read.
  template <class Sink>
  void readRemainder(Sink&& sink) {
    for (std::string_view bytes; !(bytes = file_->buffered()).empty(); file_->skip(bytes.size())) {
      sink(bytes);
    }
  }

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

  std::unique_ptr<InputFile> owned_;
  InputFile* file_;
  std::string scratch_;
  // Passes over what is left of a field that was read to its limit; notes when that was anything.
  void skipCut(const std::array<bool, 256>& stops);

  bool endedByComma_ = false;  // the last field read was ended by a comma
  bool cut_ = false;           // a field of the card read last was longer than a record keeps
  off_t cardStart_ = 0;        // where the card read last starts in the file
  // No line end lies between the reader's position and this one (the fields of one long line are
  // not each looked at for a card line).
  off_t noLineEndBefore_ = 0;
};

}  // namespace talveron
