// A stream read by nlohmann-json's parser: an iterator pair over the blocks of an input file,
// which also knows the line of the last byte the parser took and how many bytes it took since a
// mark, so that no single value can make the parser's buffer grow without bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "io/input_file.h"

namespace talveron {

class JsonInput {
 public:
  // After `limit` bytes taken with no mark the input ends early (tooLong() says so).
  JsonInput(InputFile& in, size_t limit) : in_(in), limit_(limit) {}
  JsonInput(const JsonInput&) = delete;
  JsonInput& operator=(const JsonInput&) = delete;

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    explicit Iterator(JsonInput* input = nullptr) : input_(input) {}
    reference operator*() const { return *input_->at_; }
    Iterator& operator++() {
      ++input_->at_;
      return *this;
    }
    // Only ever compared with the end: equal once the input has no more bytes.
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.atEnd() == b.atEnd(); }

   private:
    bool atEnd() const { return input_ == nullptr || !input_->more(); }
    JsonInput* input_;
  };

  Iterator begin() { return Iterator(this); }
  static Iterator end() { return Iterator(); }

  // The line of the last byte taken, from 1.
  int line();
  // Starts counting the bytes taken afresh.
  void mark() { markedAt_ = taken(); }
  bool tooLong() const { return tooLong_; }

 private:
  bool more() { return at_ != end_ || refill(); }
  bool refill();
  size_t taken() const { return before_ + static_cast<size_t>(at_ - block_); }

  InputFile& in_;
  size_t limit_;
  const char* block_ = nullptr;  // the block being read, from the input's buffer
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  const char* counted_ = nullptr;  // line ends are counted up to here
  size_t before_ = 0;              // bytes of the blocks before this one
  size_t markedAt_ = 0;
  int lineEnds_ = 0;      // before `counted_`
  char lastOfBlock_ = 0;  // the last byte of the block before
  bool tooLong_ = false;
};

}  // namespace talveron
