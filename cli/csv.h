// Comma-separated values as RFC 4180 describes them: fields separated by commas, records by CR LF
// (a lone LF is taken too), a field in double quotes may hold commas, line ends and doubled
// quotes. Records are read one at a time from a stream, so memory does not grow with the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/input_file.h"

namespace talveron {

// Appends one field, quoted when it holds a comma, a double quote or a line end.
void appendCsvField(std::string& out, std::string_view field);

struct CsvRecord {
  int line = 0;      // the line the record starts on, from 1
  size_t count = 0;  // how many fields it has
  // The first `count` fields (of at most kMaxFieldsKept); the strings are used again for the
  // next record. A field is kept up to `fieldLimit` bytes; `cut` marks one that had more.
  std::vector<std::string> fields;
  std::vector<char> cut;
};

// A text that is not well-formed CSV: a quote left open, text after a closing quote, or a line
// that ends in a carriage return alone.
struct CsvError {
  int line = 0;
  std::string what;
};

class CsvReader {
 public:
  static constexpr size_t kMaxFieldsKept = 1024;

  CsvReader(InputFile& in, size_t fieldLimit) : in_(in), fieldLimit_(fieldLimit) {}

  // Reads the next record; false after the last. Empty lines are no records. Throws CsvError
  // and the device errors of the reads.
  bool next(CsvRecord& record);

 private:
  // Reads one field into `field`; true when it was cut.
  bool readField(std::string& field);
  bool readQuoted(std::string& field);
  // Takes the line end at the reader's position (CR LF or LF).
  void takeLineEnd();

  InputFile& in_;
  size_t fieldLimit_;
  int line_ = 1;
};

}  // namespace talveron
