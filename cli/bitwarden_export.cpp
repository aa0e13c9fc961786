// Bitwarden's unencrypted JSON export, in the shape Bitwarden writes it, built item by item with
// nlohmann-json and written as each card comes.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/card_export.h"
#include "cli/card_fields.h"

namespace talveron {
namespace {

constexpr int kCardType = 3;

// Bitwarden's own export indents by two spaces; an item sits two levels in.
constexpr int kIndent = 2;
constexpr std::string_view kItemIndent = "    ";

class BitwardenExport : public CardExport {
 public:
  BitwardenExport(std::ostream& out, const CalendarDate& today) : out_(out), today_(today) {
    // The export around its items, made by the library too and cut where the items go.
    const nlohmann::ordered_json frame = {{"encrypted", false},
                                          {"folders", nlohmann::ordered_json::array()},
                                          {"items", nlohmann::ordered_json::array()}};
    const std::string text = frame.dump(kIndent);
    const size_t items = text.rfind("[]") + 1;
    out_ << text.substr(0, items);
    end_ = text.substr(items);
  }
  void card(const CardRecord& card) override {
    const CardFields fields = exportedFields(card);
    const std::optional<ExpiryMonth> expiry = readExpiry(card.expires, today_);
    nlohmann::ordered_json custom = nlohmann::ordered_json::array();
    for (const auto& [name, index] : kNamedFields) {
      custom.push_back(
          {{"name", name}, {"value", fields[index]}, {"type", 0}, {"linkedId", nullptr}});
    }
    const auto month = expiry ? nlohmann::ordered_json(std::to_string(expiry->month)) : nullptr;
    const auto year = expiry ? nlohmann::ordered_json(std::to_string(expiry->year)) : nullptr;
    const nlohmann::ordered_json item = {
        {"type", kCardType},
        {"name", fields[kNameField]},
        {"notes", nullptr},
        {"favorite", false},
        {"reprompt", 0},
        {"organizationId", nullptr},
        {"folderId", nullptr},
        {"collectionIds", nullptr},
        {"fields", std::move(custom)},
        {"card",
         {{"cardholderName", nullptr},
          {"brand", nullptr},
          {"number", fields[kAccountField]},
          {"expMonth", month},
          {"expYear", year},
          {"code", nullptr}}},
    };
    // The item's lines, each moved in to its place in the items array (a line end within a
    // text is written as \n, so every line end here is the layout's).
    const std::string text = item.dump(kIndent);
    std::string indented = first_ ? "\n" : ",\n";
    first_ = false;
    indented += kItemIndent;
    for (const char c : text) {
      indented += c;
      if (c == '\n') indented += kItemIndent;
    }
    out_ << indented;
  }
  void finish() override { out_ << (first_ ? "" : "\n  ") << end_ << "\n"; }

 private:
  std::ostream& out_;
  CalendarDate today_;
  std::string end_;  // what follows the items
  bool first_ = true;
};

}  // namespace

std::unique_ptr<CardExport> startBitwardenExport(std::ostream& out, const CalendarDate& today) {
  return std::make_unique<BitwardenExport>(out, today);
}

}  // namespace talveron
