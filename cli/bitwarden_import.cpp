// Bitwarden's unencrypted JSON export, read as a stream of parser events (nlohmann-json's SAX
// interface): one item at a time is held, so memory does not grow with the export.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/card_import.h"
#include "cli/json_input.h"

namespace talveron {
namespace {

// No value of a card item comes near this; the export's notes are at most 10,000 characters.
constexpr size_t kLongestValue = 1024 * 1024;
constexpr size_t kDeepest = 64;
constexpr int64_t kCardType = 3;

// A value as an item member holds it.
struct Scalar {
  enum class Kind { kAbsent, kNull, kText, kOther } kind = Kind::kAbsent;
  std::string text;

  bool empty() const { return kind != Kind::kText || text.empty(); }
};

struct CustomField {
  Scalar name;
  Scalar value;
};

// What one item holds that matters here; the rest is passed over.
struct Item {
  int line = 0;
  std::optional<int64_t> type;
  Scalar name;
  Scalar notes;
  bool hasCard = false;
  Scalar cardholderName, brand, number, expMonth, expYear, code;
  std::array<std::optional<Scalar>, 8> named;  // the custom fields of the card's names
  size_t otherFields = 0;
  CustomField field;  // the custom field being read
};

// Where in the export a value or a container is.
enum class Place { kTop, kFolders, kItems, kItem, kFields, kField, kCard, kElsewhere };

class BitwardenEvents {
 public:
  BitwardenEvents(JsonInput& input, const CardSink& each) : input_(input), each_(each) {}

  bool null() { return value({Scalar::Kind::kNull, ""}); }
  bool boolean(bool b) {
    // A password-protected export says both.
    const bool sealed = key_ == "encrypted" || key_ == "passwordProtected";
    if (place() == Place::kTop && sealed && b) encrypted_ = input_.line();
    return value({Scalar::Kind::kOther, b ? "true" : "false"});
  }
  bool number_integer(int64_t n) { return number(n, std::to_string(n)); }
  // The parser gives a number without a sign as unsigned.
  bool number_unsigned(uint64_t n) {
    const bool fits = n <= static_cast<uint64_t>(INT64_MAX);
    return number(fits ? std::optional<int64_t>(static_cast<int64_t>(n)) : std::nullopt,
                  std::to_string(n));
  }
  bool number_float(double /*n*/, const std::string& text) { return number(std::nullopt, text); }
  bool string(std::string& text) { return value({Scalar::Kind::kText, std::move(text)}); }
  bool binary(nlohmann::json::binary_t& /*bytes*/) { return value({Scalar::Kind::kOther, ""}); }
  bool key(std::string& name) {
    input_.mark();
    key_ = std::move(name);
    return true;
  }
  bool start_object(size_t /*size*/) { return open(true); }
  bool end_object() { return close(); }
  bool start_array(size_t /*size*/) { return open(false); }
  bool end_array() { return close(); }
  bool parse_error(size_t /*position*/, const std::string& /*last*/,
                   const nlohmann::detail::exception& error);

  // After the last event: what the whole export says.
  LeftOut finish();

 private:
  Place place() const { return places_.empty() ? Place::kElsewhere : places_.back(); }
  bool number(std::optional<int64_t> whole, std::string text);
  bool value(Scalar scalar);
  bool open(bool object);
  bool close();
  // The member `key_` of the item, its card or its custom field, when it is one read here.
  Scalar* member();
  void finishField();
  void finishItem();

  JsonInput& input_;
  const CardSink& each_;
  std::vector<Place> places_;
  std::string key_;  // the member being read in the innermost object
  Item item_;
  bool hasItems_ = false;
  int encrypted_ = 0;  // the line that says so
  LeftOut leftOut_;
};

Scalar* BitwardenEvents::member() {
  const auto pick = [&](std::initializer_list<std::pair<std::string_view, Scalar*>> members) {
    for (const auto& [name, scalar] : members) {
      if (key_ == name) return scalar;
    }
    return static_cast<Scalar*>(nullptr);
  };
  Item& i = item_;
  switch (place()) {
    case Place::kItem:
      return pick({{"name", &i.name}, {"notes", &i.notes}});
    case Place::kCard:
      return pick({{"cardholderName", &i.cardholderName},
                   {"brand", &i.brand},
                   {"number", &i.number},
                   {"expMonth", &i.expMonth},
                   {"expYear", &i.expYear},
                   {"code", &i.code}});
    case Place::kField:
      return pick({{"name", &i.field.name}, {"value", &i.field.value}});
    default:
      return nullptr;
  }
}

bool BitwardenEvents::number(std::optional<int64_t> whole, std::string text) {
  if (place() == Place::kItem && key_ == "type") item_.type = whole;
  return value({Scalar::Kind::kText, std::move(text)});
}

bool BitwardenEvents::value(Scalar scalar) {
  input_.mark();
  if (place() == Place::kFolders) ++leftOut_.folders;
  if (place() == Place::kItems) ++leftOut_.notCards;
  if (Scalar* kept = member()) *kept = std::move(scalar);
  return true;
}

bool BitwardenEvents::open(bool object) {
  input_.mark();
  if (places_.size() == kDeepest) {
    throw ImportRefused{input_.line(), "the JSON is nested too deep for a Bitwarden export"};
  }
  // A container where a text is read is no text: the refusal comes if the item is a card.
  if (Scalar* kept = member()) *kept = {Scalar::Kind::kOther, ""};
  const Place parent = places_.empty() ? Place::kElsewhere : place();
  Place next = Place::kElsewhere;
  if (places_.empty() && object) next = Place::kTop;
  if (parent == Place::kTop && !object && key_ == "folders") next = Place::kFolders;
  if (parent == Place::kTop && !object && key_ == "items") {
    next = Place::kItems;
    hasItems_ = true;
  }
  if (parent == Place::kFolders) ++leftOut_.folders;
  if (parent == Place::kItems && !object) ++leftOut_.notCards;
  if (parent == Place::kItems && object) {
    next = Place::kItem;
    item_ = Item{};
    item_.line = input_.line();
  }
  if (parent == Place::kItem && !object && key_ == "fields") next = Place::kFields;
  if (parent == Place::kItem && object && key_ == "card") {
    next = Place::kCard;
    item_.hasCard = true;
  }
  if (parent == Place::kFields) {
    item_.field = CustomField{};
    if (object) next = Place::kField;
  }
  places_.push_back(next);
  key_.clear();
  return true;
}

bool BitwardenEvents::close() {
  input_.mark();
  const Place closed = place();
  places_.pop_back();
  if (closed == Place::kField) finishField();
  if (closed == Place::kItem) finishItem();
  return true;
}

void BitwardenEvents::finishField() {
  const CustomField& field = item_.field;
  const std::optional<size_t> index =
      field.name.kind == Scalar::Kind::kText ? namedField(field.name.text) : std::nullopt;
  if (index) {
    item_.named[*index] = field.value;
  } else {
    ++item_.otherFields;
  }
}

// A text member of a card item: a string, a number as written, or nothing (null or absent).
std::string text(const Scalar& scalar, std::string_view name, int line) {
  if (scalar.kind == Scalar::Kind::kOther) {
    throw ImportRefused{line, "the " + std::string(name) + " is not a text"};
  }
  return scalar.text;
}

void BitwardenEvents::finishItem() {
  Item& item = item_;
  if (item.type != kCardType) {
    ++leftOut_.notCards;
    return;
  }
  const int line = item.line;
  if (item.name.kind != Scalar::Kind::kText) throw ImportRefused{line, "the card item has no name"};
  if (!item.hasCard) throw ImportRefused{line, "the card item has no card"};
  CardFields fields;
  fields[kNameField] = text(item.name, "name", line);
  fields[kAccountField] = text(item.number, "number", line);
  // The expiry as written, where a custom field keeps it; otherwise MM/YYYY.
  const std::string month = text(item.expMonth, "expMonth", line);
  const std::string year = text(item.expYear, "expYear", line);
  if (!month.empty() || !year.empty()) {
    fields[kExpiresField] = (month.size() == 1 ? "0" : "") + month + "/" + year;
  }
  for (const auto& [name, index] : kNamedFields) {
    if (item.named[index]) fields[index] = text(*item.named[index], name, line);
  }
  const CardRecord card = storedCard(fields, line);
  leftOut_.securityCodes += item.code.empty() ? 0U : 1U;
  leftOut_.brands += item.brand.empty() ? 0U : 1U;
  leftOut_.cardholderNames += item.cardholderName.empty() ? 0U : 1U;
  leftOut_.notes += item.notes.empty() ? 0U : 1U;
  leftOut_.customFields += item.otherFields;
  each_(card);
}

bool BitwardenEvents::parse_error(size_t /*position*/, const std::string& /*last*/,
                                  const nlohmann::detail::exception& error) {
  const int line = input_.line();
  if (input_.tooLong()) {
    throw ImportRefused{line, "a value is longer than " + std::to_string(kLongestValue >> 20) +
                                  " MiB, more than a Bitwarden export holds"};
  }
  // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ...": the
  // line is said before the message already.
  std::string_view what = error.what();
  const size_t colon = what.find(": ", what.find(']'));
  if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
  throw ImportRefused{line, "not JSON: " + std::string(what)};
}

LeftOut BitwardenEvents::finish() {
  if (encrypted_ != 0) {
    throw ImportRefused{encrypted_, "the export is encrypted; export it unencrypted"};
  }
  if (!hasItems_) throw ImportRefused{1, "not a Bitwarden export: it has no items"};
  return leftOut_;
}

}  // namespace

LeftOut importBitwarden(InputFile& in, const CardSink& each) {
  refuseUtf16(in);
  JsonInput input(in, kLongestValue);
  BitwardenEvents events(input, each);
  // A byte order mark before the export is passed over by the parser itself.
  nlohmann::json::sax_parse(input.begin(), JsonInput::end(), &events);
  return events.finish();
}

}  // namespace talveron
