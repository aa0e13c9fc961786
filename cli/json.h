// JSON (RFC 8259) as far as card exports need it: a reader that keeps the line each value
// starts on, and the escaping of a string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talveron {

struct JsonValue {
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  int line = 0;  // where the value starts, from 1
  bool boolean = false;
  std::string text;                // a string, or a number as written
  std::vector<JsonValue> items;    // an array's values, or an object's
  std::vector<std::string> names;  // an object's member names, by the places of items

  // The member of an object, or nullptr.
  const JsonValue* member(std::string_view name) const;
  bool isNull() const { return kind == Kind::kNull; }
};

struct JsonError {
  int line = 0;
  std::string what;
};

// The value of the whole text. Throws JsonError.
JsonValue readJson(std::string_view text);

// Appends a JSON string of the UTF-8 text, quotes included.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace talveron
