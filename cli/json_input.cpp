#include "cli/json_input.h"

namespace talveron {

bool JsonInput::refill() {
  if (tooLong_) return false;
  if (block_ != nullptr) {
    lineEnds_ += static_cast<int>(std::count(counted_, end_, '\n'));
    if (end_ != block_) lastOfBlock_ = end_[-1];
    before_ += static_cast<size_t>(end_ - block_);
    in_.skip(static_cast<size_t>(end_ - block_));
  }
  // The parser's own buffer holds at most one value: one longer than any card or item can hold
  // ends the input here, and the parse fails.
  if (before_ - markedAt_ > limit_) {
    tooLong_ = true;
    block_ = at_ = end_ = counted_ = nullptr;
    return false;
  }
  const std::string_view bytes = in_.buffered();
  block_ = at_ = counted_ = bytes.data();
  end_ = bytes.data() + bytes.size();
  return !bytes.empty();
}

int JsonInput::line() {
  if (block_ == nullptr) return lineEnds_ + 1;
  lineEnds_ += static_cast<int>(std::count(counted_, at_, '\n'));
  counted_ = at_;
  // A line end taken last (the byte after a number) still belongs to the line it ends.
  const char last = at_ != block_ ? at_[-1] : lastOfBlock_;
  return lineEnds_ + 1 - (last == '\n' ? 1 : 0);
}

}  // namespace talveron
