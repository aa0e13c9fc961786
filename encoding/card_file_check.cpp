#include "encoding/card_file_check.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace talveron {
namespace {

// The structure of the lines is checked by a finite automaton over bytes. Each quoted text has
// three states (before its opening quote, inside it, after its closing quote), each number the
// states of its grammar: an optional sign, digits with an optional point and fraction (".5" and
// "5." included) and an optional exponent ("E+07"). A line ends with CR LF and goes back to the
// start state.
//
// Inside a text the automaton jumps to the next double quote (memchr), so it never sees the text
// bytes and cannot tell a CR or LF there. Those are found by counting instead: the automaton
// checks every byte outside the texts, so in a file it accepts each line holds exactly 12
// quotes, one CR and one LF outside its texts. The file is well-formed when it also holds one CR
// and one LF for every 12 quotes in all: then none of them lies inside a text.
constexpr int kTexts = 6;
constexpr int kNumbers = 2;
constexpr int kQuotesPerLine = 2 * kTexts;

// The states inside the texts come first, so that "inside a text" is one comparison.
constexpr int insideText(int text) {
  return text;
}
constexpr int beforeText(int text) {
  return kTexts + text;
}
constexpr int afterText(int text) {
  return 2 * kTexts + text;
}

enum NumberPhase {
  kStart,
  kSign,
  kInteger,
  kBarePoint,  // a point with no digit before it: a digit must follow
  kFraction,
  kExponent,
  kExponentSign,
  kExponentDigits,
  kNumberPhases
};

constexpr int numberState(int number, int phase) {
  return 3 * kTexts + number * kNumberPhases + phase;
}
constexpr int kLineStart = beforeText(0);
constexpr int kLineFeed = numberState(kNumbers, 0);  // after the CR of a line end
constexpr int kFailed = kLineFeed + 1;
constexpr int kStates = kFailed + 1;

using Table = std::array<std::array<uint8_t, 256>, kStates>;

struct Builder {
  Table table{};

  constexpr void on(int from, char byte, int to) {
    table[static_cast<size_t>(from)][static_cast<unsigned char>(byte)] = static_cast<uint8_t>(to);
  }
  constexpr void onDigits(int from, int to) {
    for (char digit = '0'; digit <= '9'; ++digit) on(from, digit, to);
  }
  constexpr void onSigns(int from, int to) {
    on(from, '+', to);
    on(from, '-', to);
  }
};

constexpr Table buildTable() {
  Builder b;
  for (auto& row : b.table) row.fill(kFailed);

  for (int text = 0; text < kTexts; ++text) {
    b.on(beforeText(text), '"', insideText(text));
    b.on(insideText(text), '"', afterText(text));
    b.on(afterText(text), ',', text + 1 < kTexts ? beforeText(text + 1) : numberState(0, kStart));
  }

  for (int number = 0; number < kNumbers; ++number) {
    const auto at = [number](int phase) { return numberState(number, phase); };
    b.onSigns(at(kStart), at(kSign));
    b.onDigits(at(kStart), at(kInteger));
    b.on(at(kStart), '.', at(kBarePoint));
    b.onDigits(at(kSign), at(kInteger));
    b.on(at(kSign), '.', at(kBarePoint));
    b.onDigits(at(kInteger), at(kInteger));
    b.on(at(kInteger), '.', at(kFraction));
    b.onDigits(at(kBarePoint), at(kFraction));
    b.onDigits(at(kFraction), at(kFraction));
    for (const int phase : {kInteger, kFraction}) {
      b.on(at(phase), 'E', at(kExponent));
      b.on(at(phase), 'e', at(kExponent));
    }
    b.onSigns(at(kExponent), at(kExponentSign));
    b.onDigits(at(kExponent), at(kExponentDigits));
    b.onDigits(at(kExponentSign), at(kExponentDigits));
    b.onDigits(at(kExponentDigits), at(kExponentDigits));
    // A complete number is followed by the comma before the next one, or by the line end.
    for (const int phase : {kInteger, kFraction, kExponentDigits}) {
      if (number + 1 < kNumbers) {
        b.on(at(phase), ',', numberState(number + 1, kStart));
      } else {
        b.on(at(phase), '\r', kLineFeed);
      }
    }
  }

  b.on(kLineFeed, '\n', kLineStart);
  return b.table;
}

constexpr Table kTable = buildTable();

// Sixteen bytes compared lane by lane (GCC and Clang vector extensions).
using Lanes = uint8_t __attribute__((vector_size(16)));

void countBytes(const unsigned char* bytes, size_t count, uint64_t& quotes,
                uint64_t& carriageReturns, uint64_t& lineFeeds) {
  size_t i = 0;
  while (count - i >= sizeof(Lanes)) {
    // Per-lane counts go up by at most one a round, so they are added up every 255 rounds.
    Lanes q{}, cr{}, lf{};
    const size_t rounds = std::min<size_t>((count - i) / sizeof(Lanes), 255);
    for (size_t round = 0; round < rounds; ++round, i += sizeof(Lanes)) {
      Lanes lanes;
      std::memcpy(&lanes, bytes + i, sizeof lanes);
      // A comparison gives -1 in each lane where it holds.
      q -= reinterpret_cast<Lanes>(lanes == '"');
      cr -= reinterpret_cast<Lanes>(lanes == '\r');
      lf -= reinterpret_cast<Lanes>(lanes == '\n');
    }
    for (size_t lane = 0; lane < sizeof(Lanes); ++lane) {
      quotes += q[lane];
      carriageReturns += cr[lane];
      lineFeeds += lf[lane];
    }
  }
  for (; i < count; ++i) {
    quotes += bytes[i] == '"';
    carriageReturns += bytes[i] == '\r';
    lineFeeds += bytes[i] == '\n';
  }
}

}  // namespace

CardFileCheck::CardFileCheck() : state_(kLineStart) {}

void CardFileCheck::feed(std::string_view bytes) {
  if (state_ == kFailed) return;
  const auto* next = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = next + bytes.size();
  uint8_t state = state_;
  // Each table step waits for the one before, so the runs every card line has are taken whole
  // where they go as the table would take them: a text to its closing quote, the comma and
  // opening quote between two texts, a run of digits, the line end.
  while (next != end) {
    if (state < kTexts) {
      const void* quote = std::memchr(next, '"', static_cast<size_t>(end - next));
      if (quote == nullptr) break;
      next = static_cast<const unsigned char*>(quote) + 1;
      state = static_cast<uint8_t>(afterText(state));
      continue;
    }
    const bool pair = end - next >= 2;
    if (pair && next[0] == ',' && next[1] == '"' && state >= afterText(0) &&
        state < afterText(kTexts - 1)) {
      state = static_cast<uint8_t>(insideText(state - afterText(0) + 1));
      next += 2;
    } else if (*next >= '0' && *next <= '9' && state >= numberState(0, 0) && state < kLineFeed) {
      // Every digit leads a number to the same state, which more digits keep.
      state = kTable[state]['0'];
      do ++next;
      while (next != end && *next >= '0' && *next <= '9');
    } else if (pair && next[0] == '\r' && next[1] == '\n' && kTable[state]['\r'] == kLineFeed) {
      state = kLineStart;
      next += 2;
    } else {
      state = kTable[state][*next++];
      if (state == kFailed) break;
    }
  }
  state_ = state;
  if (state_ != kFailed) {
    countBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), quotes_,
               carriageReturns_, lineFeeds_);
  }
}

bool CardFileCheck::wellFormed() const {
  return state_ == kLineStart && carriageReturns_ * kQuotesPerLine == quotes_ &&
         lineFeeds_ * kQuotesPerLine == quotes_;
}

}  // namespace talveron
