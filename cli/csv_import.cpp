// CSV with a header row that names the card's columns, in any order and case.
#include <algorithm>
#include <array>

#include "cli/card_import.h"
#include "cli/csv.h"

namespace talveron {
namespace {

constexpr size_t kColumns = std::size(kCsvColumns);
constexpr size_t kNoColumn = static_cast<size_t>(-1);

// A column name as the header row is matched: spaces around it left out, in lower case.
std::string columnKey(std::string_view name) {
  const size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return key;
}

// Why a first line that names none of the columns is not the header row.
[[noreturn]] void refuseFirstLine(const CsvRecord& header) {
  const std::string& line = header.fields[0];
  constexpr std::pair<char, std::string_view> kSeparators[] = {{';', "semicolons"}, {'\t', "tabs"}};
  for (const auto& [separator, named] : kSeparators) {
    if (header.count == 1 && line.find(separator) != std::string::npos) {
      throw ImportRefused{header.line, "the fields are separated by " + std::string(named) +
                                           "; separate them with commas"};
    }
  }
  throw ImportRefused{header.line, "the first line is not the header row " + csvHeaderRow()};
}

// Where each card field is in the records: the header row's positions of the columns.
std::array<size_t, kColumns> columnsOf(const CsvRecord& header) {
  std::array<size_t, kColumns> positions;
  positions.fill(kNoColumn);
  const size_t kept = std::min(header.count, CsvReader::kMaxFieldsKept);
  for (size_t at = 0; at < kept; ++at) {
    const std::string key = columnKey(header.fields[at]);
    const auto known = std::find(std::begin(kCsvColumns), std::end(kCsvColumns), key);
    if (known == std::end(kCsvColumns)) continue;
    size_t& position = positions[static_cast<size_t>(known - std::begin(kCsvColumns))];
    if (position != kNoColumn) {
      throw ImportRefused{header.line, "the header row has the column " + key + " twice"};
    }
    position = at;
  }
  std::string missing;
  size_t count = 0;
  for (size_t field = 0; field < kColumns; ++field) {
    if (positions[field] != kNoColumn) continue;
    missing += (count++ == 0 ? "" : ", ") + std::string(kCsvColumns[field]);
  }
  if (count == kColumns) refuseFirstLine(header);
  if (count > 0) {
    throw ImportRefused{header.line, "the header row has no column" +
                                         std::string(count == 1 ? " " : "s ") + missing};
  }
  return positions;
}

}  // namespace

LeftOut importCsv(InputFile& in, const CardSink& each) {
  refuseUtf16(in);
  // A byte order mark, as spreadsheets write it, is no part of the first column's name.
  if (in.buffered().starts_with("\xEF\xBB\xBF")) in.skip(3);
  CsvReader reader(in, kLongestTextRead);
  CsvRecord record;
  try {
    if (!reader.next(record)) {
      throw ImportRefused{
          1, "the file is empty; its first line must be the header row " + csvHeaderRow()};
    }
    const std::array<size_t, kColumns> columns = columnsOf(record);
    const size_t width = record.count;
    LeftOut leftOut;
    CardFields fields;
    while (reader.next(record)) {
      if (record.count < width) {
        throw ImportRefused{record.line, "a field is missing (" + std::to_string(record.count) +
                                             " of " + std::to_string(width) + ")"};
      }
      if (record.count > width) {
        throw ImportRefused{record.line,
                            "the line has more than " + std::to_string(width) + " fields"};
      }
      for (size_t field = 0; field < kColumns; ++field) {
        if (record.cut[columns[field]] != 0) refuseLongField(field, record.line);
        fields[field].swap(record.fields[columns[field]]);
      }
      // What the columns of other names hold has no place in a card.
      const size_t kept = std::min(width, CsvReader::kMaxFieldsKept);
      for (size_t at = 0; at < kept; ++at) {
        const bool ours = std::find(columns.begin(), columns.end(), at) != columns.end();
        if (!ours && !record.fields[at].empty()) ++leftOut.customFields;
      }
      each(storedCard(fields, record.line));
    }
    return leftOut;
  } catch (const CsvError& error) {
    throw ImportRefused{error.line, error.what};
  }
}

}  // namespace talveron
