/*
 * Writes single CSV fields and reads records back from a stream. CsvReader::next skips empty
 * lines, then calls readField until the byte after a field is no comma. Line ends are counted in
 * line_ wherever they occur, inside quotes too, so records and errors name the right line.
 */
#include "cli/csv.h"

#include <array>

namespace talveron {
namespace {

constexpr std::array<bool, 256> stopsAt(std::string_view bytes) {
  std::array<bool, 256> stops{};
  for (const char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}

constexpr std::array<bool, 256> kUnquotedEnds = stopsAt(",\r\n");
constexpr std::array<bool, 256> kQuotedStops = stopsAt("\"\n");

}  // namespace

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

void CsvReader::takeLineEnd() {
  // A CR must have an LF right after it. line_ moves only afterwards, so the error names the line
  // the CR ended.
  if (in_.get() == '\r' && in_.get() != '\n') {
    throw CsvError{line_,
                   "the lines end in a carriage return alone (CR), as old Mac programs wrote them; "
                   "save the file with CR LF or LF line ends"};
  }
  ++line_;
}

bool CsvReader::readQuoted(std::string& field) {
  const int opened = line_;
  in_.get();
  bool cut = false;
  for (;;) {
    // With a limit of 8, twelve bytes in quotes are kept to 8; the ninth sets cut and the next
    // round skips the rest.
    const size_t room = field.size() < fieldLimit_ ? fieldLimit_ - field.size() : 0;
    if (room > 0) {
      in_.takeUntil(field, kQuotedStops, fieldLimit_);
    } else {
      in_.skipUntil(kQuotedStops);
    }
    const int c = in_.peek();
    if (c < 0) throw CsvError{opened, "a quoted field is not closed"};
    if (c != '"' && c != '\n') {
      cut = true;  // the limit was reached: the rest is passed over
      continue;
    }
    in_.get();
    if (c == '"' && in_.peek() != '"') break;
    if (c == '"') in_.get();
    if (c == '\n') ++line_;
    if (field.size() < fieldLimit_) {
      field += static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  const int after = in_.peek();
  if (after >= 0 && !kUnquotedEnds[static_cast<unsigned char>(after)]) {
    throw CsvError{line_, "text follows a closing double quote"};
  }
  return cut;
}

bool CsvReader::readField(std::string& field) {
  field.clear();
  if (in_.peek() == '"') return readQuoted(field);
  in_.takeUntil(field, kUnquotedEnds, fieldLimit_);
  const int c = in_.peek();
  if (c < 0 || kUnquotedEnds[static_cast<unsigned char>(c)]) return false;
  in_.skipUntil(kUnquotedEnds);
  return true;
}

bool CsvReader::next(CsvRecord& record) {
  for (;;) {
    const int c = in_.peek();
    if (c < 0) return false;
    if (c != '\r' && c != '\n') break;
    takeLineEnd();
  }
  // Taken before the fields are read, since a quoted one can move line_ on.
  record.line = line_;
  record.count = 0;
  std::string scratch;
  for (;;) {
    const size_t at = record.count++;
    // Fields past kMaxFieldsKept go to scratch, still parsed and counted. The vectors never shrink
    // here, so entries from count on may be an earlier record's.
    if (at < kMaxFieldsKept && record.fields.size() <= at) {
      record.fields.emplace_back();
      record.cut.push_back(0);
    }
    std::string& field = at < kMaxFieldsKept ? record.fields[at] : scratch;
    const bool cut = readField(field);
    if (at < kMaxFieldsKept) record.cut[at] = cut ? 1 : 0;
    const int c = in_.peek();
    if (c == ',') {
      in_.get();
      continue;
    }
    if (c >= 0) takeLineEnd();
    return true;
  }
}

}  // namespace talveron
