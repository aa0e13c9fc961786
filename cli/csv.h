// Comma-separated values as RFC 4180 describes them: fields separated by commas, records by CR LF
// (a lone LF is taken too), a field in double quotes may hold commas, line ends and doubled
// quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talveron {

// Appends one field, quoted when it holds a comma, a double quote or a line end.
void appendCsvField(std::string& out, std::string_view field);

struct CsvRecord {
  int line = 0;  // the line the record starts on, from 1
  std::vector<std::string> fields;
};

// A text that is not well-formed CSV: a quote left open, or text after a closing quote.
struct CsvError {
  int line = 0;
  std::string what;
};

// Every record of the text; empty lines are no records. Throws CsvError.
std::vector<CsvRecord> readCsv(std::string_view text);

}  // namespace talveron
