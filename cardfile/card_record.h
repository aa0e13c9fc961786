// One credit card and the table of card slots the card functions work in.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace talveron {

inline constexpr int kMaxCards = 50;
// A text of a card holds at most this many characters; a longer one in the data file is read as
// its first ones.
inline constexpr size_t kMaxTextLength = 255;

struct CardRecord {
  std::string name;          // the issuer; cards are found by it, exactly
  std::string account;       // account number
  std::string expires;       // expiration date, free text
  std::string address;       // the company's P.O. box or street
  std::string cityStateZip;  // the company's city, state and zip code
  std::string phone;         // the company's telephone number, also dialled
  float creditLine = 0;      // dollars
  float annualFee = 0;       // dollars
  bool operator==(const CardRecord&) const = default;
};

// Slots 0 to kMaxCards; slot 0 is never used. A working buffer each function fills from slot 1,
// never a mirror of the data file, and never cleared.
class CardTable {
 public:
  CardRecord& operator[](int slot) { return slots_[static_cast<size_t>(slot)]; }
  const CardRecord& operator[](int slot) const { return slots_[static_cast<size_t>(slot)]; }

 private:
  std::array<CardRecord, kMaxCards + 1> slots_{};
};

// "END" or "end" typed as a name ends a card-entry run; no other spelling does.
inline bool isEndMarker(std::string_view name) {
  return name == "END" || name == "end";
}

}  // namespace talveron
