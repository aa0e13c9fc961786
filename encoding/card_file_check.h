// Tells whether a stream of bytes is a well-formed data file: every line six double-quoted texts
// and two numbers, one comma between fields, ended by CR LF; an empty file is well-formed. The
// bytes are fed block by block, so a file of any size is checked without being held in memory.
// Decoding uses it to notice a wrong password, which shifts the quotes and line ends away.
#pragma once

#include <cstdint>
#include <string_view>

namespace talveron {

class CardFileCheck {
 public:
  CardFileCheck();
  // The next bytes of the file; a card line may be split anywhere between two blocks.
  void feed(std::string_view bytes);
  // Whether the bytes fed so far, taken as the whole file, are well-formed.
  bool wellFormed() const;

 private:
  uint8_t state_;  // of the automaton
  // What the automaton does not see inside the texts is counted.
  uint64_t quotes_ = 0;
  uint64_t carriageReturns_ = 0;
  uint64_t lineFeeds_ = 0;
};

}  // namespace talveron
