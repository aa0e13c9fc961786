// A card's fields as other programs' files hold them: eight UTF-8 texts in the order of the CSV
// columns, the two amounts in card-line form. One side turns a card into them for an export;
// the other checks that what an import read is a card the data file can hold.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cardfile/card_record.h"

namespace talveron {

// The CSV header row's column names, in order; the messages of every import name a card's
// fields by them.
inline constexpr std::string_view kCsvColumns[] = {"name",        "account",        "expires",
                                                   "address",     "city_state_zip", "phone",
                                                   "credit_line", "annual_fee"};
inline constexpr size_t kNameField = 0;
inline constexpr size_t kAccountField = 1;
inline constexpr size_t kExpiresField = 2;

// The header row: the column names, separated by commas.
std::string csvHeaderRow();

// The fields after the name and the account under the names the KeePass entry strings and the
// Bitwarden custom fields give them, with their positions.
inline constexpr std::pair<std::string_view, size_t> kNamedFields[] = {
    {"Expires", 2}, {"Address", 3},     {"City State Zip", 4},
    {"Phone", 5},   {"Credit Line", 6}, {"Annual Fee", 7},
};

using CardFields = std::array<std::string, 8>;

// The card's texts in UTF-8 and its numbers in card-line form.
CardFields exportedFields(const CardRecord& card);

// The position of a named field, or nothing.
std::optional<size_t> namedField(std::string_view name);

// The named fields as lines of text ("Address: P.O. Box 15"), an empty text left out: the notes
// of a KeePass entry, where its users read them.
std::string fieldNotes(const CardFields& fields);

// Why a file cannot be imported, and the line it says it of.
struct ImportRefused {
  int line = 0;
  std::string why;
};

// Past this many bytes a text is longer than any card text can be, whatever its characters (even
// with each letter and its accent written apart): readers keep no more of one.
inline constexpr size_t kLongestTextRead = 64 * 1024;

// Throws the refusal of a field longer than a card can store.
[[noreturn]] void refuseLongField(size_t field, int line);

// The card the fields make, as the data file holds it: the texts in code page 437 (brought to
// NFC first), the amounts read as numbers. A field that a card cannot store (a double quote, a
// line end or a Ctrl+Z, more than 255 characters, a character code page 437 lacks, a number that
// does not read, an empty name) throws ImportRefused for `line`.
CardRecord storedCard(const CardFields& fields, int line);

}  // namespace talveron
