/*
 * Writes single CSV fields and reads a whole CSV text back into records. readCsv moves one
 * position through the text, and its two lambdas share that position and the line counter, so a
 * line end must be passed through passLineEnd to keep the two in step. Blank lines are skipped
 * before a record begins; then fields are gathered until a line end or the end of the text.
 */
#include "cli/csv.h"

namespace talveron {

void appendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  int line = 1;
  size_t at = 0;
  // Call only while at < text.size(). A CR without an LF is no line end and stays in the field.
  const auto atLineEnd = [&] { return text[at] == '\n' || text.substr(at, 2) == "\r\n"; };
  const auto passLineEnd = [&] {
    at += text[at] == '\r' ? 2U : 1U;
    ++line;
  };
  while (at < text.size()) {
    if (atLineEnd()) {
      passLineEnd();
      continue;
    }
    CsvRecord record{line, {}};
    for (;;) {
      std::string field;
      if (at < text.size() && text[at] == '"') {
        const int opened = line;
        ++at;
        for (;;) {
          if (at >= text.size()) throw CsvError{opened, "a quoted field is not closed"};
          if (text[at] == '"') {
            // Of a doubled quote the first is passed here and the second appended below: "x""y"
            // gives x"y.
            if (text.substr(at, 2) != "\"\"") break;
            ++at;
          } else if (text[at] == '\n') {
            ++line;
          }
          field += text[at++];
        }
        ++at;
        if (at < text.size() && text[at] != ',' && !atLineEnd()) {
          throw CsvError{line, "text follows a closing double quote"};
        }
      } else {
        while (at < text.size() && text[at] != ',' && !atLineEnd()) field += text[at++];
      }
      record.fields.push_back(std::move(field));
      if (at < text.size() && text[at] == ',') {
        ++at;
        // Going round even at the end of the text gives "a," a second, empty field.
        continue;
      }
      if (at < text.size()) passLineEnd();
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace talveron
