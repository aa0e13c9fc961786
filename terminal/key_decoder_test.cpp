#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/key_sequences.h"

namespace talveron {
namespace {

// What xterm sends for a few keys, and two made-up sequences of which one starts the other.
KeySequences xtermLike() {
  return {
      {"\x1b[A", Key::scan(keys::kUp)},
      {"\x1bOA", Key::scan(keys::kUp)},
      {"\x1b[D", Key::scan(keys::kLeft)},
      {"\x1bOM", keys::kEnter},
      {"\x1b[1;2D", Key::scan(keys::kOtherKey)},  // kLFT: Shift+Left
      {"\x7f", keys::kBackspace},
      {"\x1b[9", Key::scan(keys::kEnd)},
      {"\x1b[9~", Key::scan(keys::kHome)},
      {"\x1b[1;5D", Key::scan(keys::kCtrlLeft)},
  };
}

// A readable form of the decoded keys: "c:A" for a character (control characters as their
// number, "c:#27"), "s:75" for a scan code, "l:#27" for a typed glyph of a control byte, "p:A"
// for a pasted character ("p:#130"), "u:U+20AC" for a character code page 437 lacks (pasted:
// "pu:U+20AC"), "bell" for a byte sequence that is no character.
std::string describe(const DecodedKey& decoded) {
  if (!decoded.key) return "bell";
  const Key key = *decoded.key;
  if (key.isScan()) return "s:" + std::to_string(key.scanCode());
  if (key.isForeign()) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(key.typed()));
    return (key.isPasted() ? "pu:" : "u:") + std::string(code);
  }
  const auto c = static_cast<unsigned char>(key.asCharacter());
  if (key.isLiteral()) return "l:#" + std::to_string(c);
  if (key.isPasted()) {
    return c < 32 || c >= 127 ? "p:#" + std::to_string(c)
                              : std::string("p:") + static_cast<char>(c);
  }
  if (c < 32 || c >= 127) return "c:#" + std::to_string(c);
  return std::string("c:") + static_cast<char>(c);
}

std::vector<std::string> drain(KeyDecoder& decoder) {
  std::vector<std::string> out;
  while (const std::optional<DecodedKey> decoded = decoder.next())
    out.push_back(describe(*decoded));
  return out;
}

// Feeds the bytes at once and lets the escape delay run out.
std::vector<std::string> decode(const std::string& bytes, InputCharset charset = {}) {
  KeyDecoder decoder(xtermLike(), charset);
  for (const char c : bytes) decoder.feed(static_cast<uint8_t>(c), 1000);
  decoder.expire(1000 + KeyDecoder::kEscapeDelayMs);
  EXPECT_FALSE(decoder.deadline()) << "still waiting after the escape delay";
  return drain(decoder);
}

using Keys = std::vector<std::string>;

TEST(KeyDecoder, BytesAndSequences) {
  const struct {
    const char* bytes;
    Keys keys;
  } cases[] = {
      {"a", {"c:a"}},
      {"\r", {"c:#13"}},  // ENTER is character 13, from CR or LF
      {"\n", {"c:#13"}},
      {"\b", {"c:#8"}},  // Backspace is 8, from 8 or 127
      {"\x7f", {"c:#8"}},
      {"\t", {"c:#9"}},
      {"\x03", {"c:#3"}},
      {"\x01", {"c:#1"}},
      {"\x1a", {"c:#26"}},
      {"\x1b[A", {"s:72"}},
      {"\x1bOA", {"s:72"}},
      {"\x1bOM", {"c:#13"}},  // keypad Enter
      {"\x1b[1;5D", {"s:115"}},
      {"\x1b[1;2D", {"s:255"}},  // a key without a use is read whole, and is a key
      {"\x1b[1;2Dx", {"s:255", "c:x"}},
      {"\x1b", {"c:#27"}},  // ESCAPE alone, once the delay is over
      {"\x1b\x1b[A", {"c:#27", "s:72"}},
      {"\x1b[Z", {"s:255"}},  // a sequence the table lacks, of the common shape
      {"\x1b[9", {"s:79"}},   // a key that starts a longer one, when nothing follows
      {"\x1b[9~", {"s:71"}},
      {"\x1b[9x", {"s:79", "c:x"}},
      {"ab\x1b[Dc", {"c:a", "c:b", "s:75", "c:c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << c.bytes;
  EXPECT_EQ(decode(std::string("\0", 1)), Keys{"s:3"});  // Ctrl+@, as the PC gives it
}

TEST(KeyDecoder, ModifiedKeysTheTableLacksAreKeysWithoutAUse) {
  const struct {
    const char* bytes;
    Keys keys;
  } cases[] = {
      {"\x1b[1;5A", {"s:255"}},       // Ctrl+Up
      {"\x1b[1;2P", {"s:255"}},       // Shift+F1
      {"\x1b[5;5~", {"s:255"}},       // Ctrl+PgUp
      {"\x1b[27;5;120~", {"s:255"}},  // xterm's Ctrl+x with modifyOtherKeys
      {"\x1bO2P", {"s:255"}},         // Shift+F1 of older xterms
      {"\x1bOa", {"s:255"}},          // rxvt's Ctrl+Up
      {"\x1b[[A", {"s:255"}},         // the Linux console's F1
      {"\x1b[1;5Aab", {"s:255", "c:a", "c:b"}},
      {"\x1bx", {"s:255"}},  // Alt+x
      {"\x1b"
       "1",
       {"s:255"}},              // Alt+1 is no menu choice
      {"\x1b\x7f", {"s:255"}},  // Alt+Backspace
      {"\x1b[", {"s:255"}},     // Alt+[, once the delay is over
      {"\x1bO", {"s:255"}},     // Alt+O
      {"\x1b[1;2", {"s:255"}},  // a sequence cut short
      {"\x1b[1;2\r", {"s:255", "c:#13"}},
      // Control keys after ESC are keys of their own: Ctrl+C still breaks off.
      {"\x1b\x03", {"c:#27", "c:#3"}},
      {"\x1b\r", {"c:#27", "c:#13"}},
      {"\x1b\xc3\xa9", {"c:#27", "c:#130"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << c.bytes;
}

TEST(KeyDecoder, ModifiedKeysSentSlowlyAreStillOneKey) {
  KeyDecoder decoder(xtermLike(), {});
  const std::string bytes = "\x1b[1;5A";
  for (size_t i = 0; i < bytes.size(); ++i) {
    decoder.feed(static_cast<uint8_t>(bytes[i]), static_cast<int64_t>(1000 + 20 * i));
    decoder.expire(static_cast<int64_t>(1000 + 20 * i + 19));
  }
  EXPECT_EQ(drain(decoder), Keys{"s:255"});
  EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, TheApplicationKeypadTypesItsCharacters) {
  // xterm's description names keypad 7, 1, 5, 9 and 3 as Home, End, the centre, PgUp and PgDn.
  KeySequences xterm = xtermLike();
  xterm.emplace("\x1bOw", Key::scan(keys::kHome));
  xterm.emplace("\x1bOq", Key::scan(keys::kEnd));
  xterm.emplace("\x1bOu", Key::scan(keys::kKeypadCentre));
  xterm.emplace("\x1bOk", Key::scan(keys::kOtherKey));  // kpADD
  for (const KeySequences& table : {KeySequences{}, xterm}) {
    KeyDecoder decoder(withCommonSequences(table), {});
    const std::string bytes =
        "\x1bOq\x1bOu\x1bOp\x1bOp\x1bOn\x1bOy\x1bOk\x1bOm\x1bOj\x1bOo\x1bOw\x1bOM";
    for (const char c : bytes) decoder.feed(static_cast<uint8_t>(c), 1000);
    EXPECT_EQ(drain(decoder), (Keys{"c:1", "c:5", "c:0", "c:0", "c:.", "c:9", "c:+", "c:-", "c:*",
                                    "c:/", "c:7", "c:#13"}));
  }
}

TEST(KeyDecoder, Utf8CharactersBecomeCodePage437Bytes) {
  const struct {
    const char* bytes;
    Keys keys;
  } cases[] = {
      {"\xc3\xa9", {"c:#130"}},      // é
      {"\xe2\x95\x94", {"c:#201"}},  // ╔
      {"\xce\xb2", {"c:#225"}},      // Greek beta, typed for sharp s
      // Not in code page 437: a key of its own, which the kit refuses with the bell wherever
      // only the code page can be stored (a passphrase takes it).
      {"\xe2\x82\xac", {"u:U+20AC"}},
      {"\xe2\x86\x90", {"l:#27"}},   // the glyph of byte 27 is that byte, not ESCAPE
      {"\xe2\x99\xa5", {"l:#3"}},    // of byte 3, not Ctrl+C
      {"\xe2\x99\xaa", {"l:#13"}},   // of byte 13, not ENTER
      {"\xe2\x97\x99", {"l:#10"}},   // of byte 10
      {"\xe2\x86\x92", {"l:#26"}},   // of byte 26
      {"\xe2\x98\xba", {"l:#1"}},    // of byte 1
      {"\xe2\x8c\x82", {"l:#127"}},  // of byte 127, not Backspace
      {"\xf0\x9f\x98\x80", {"u:U+1F600"}},
      // Bytes that are not UTF-8 are refused with the bell; the next byte counts on its own.
      {"\xff", {"bell"}},  // no UTF-8 character starts so
      {"\x80", {"bell"}},  // a continuation byte alone
      {"\xc0\xaf", {"bell", "bell"}},
      // An overlong form never types the character it spells: E0 81 81 is no A.
      {"\xe0\x81\x81", {"bell", "bell", "bell"}},
      {"\xed\xa0\x80", {"bell", "bell", "bell"}},  // a surrogate
      {"\xff"
       "C",
       {"bell", "c:C"}},
      {"\xc3"
       "A",
       {"bell", "c:A"}},  // a broken character
      {"\xe2\x95"
       "\x1b[A",
       {"bell", "s:72"}},
      {"\xc3", {"bell"}},  // cut short: the rest never comes
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << c.bytes;
}

TEST(KeyDecoder, SingleByteLocalesReadTheirHighBytesThroughTheirTable) {
  InputCharset latin1;
  latin1.utf8 = false;
  for (int b = 0xA0; b < 0x100; ++b)
    latin1.highBytes[static_cast<size_t>(b - 128)] = static_cast<char32_t>(b);
  EXPECT_EQ(decode("\xe9", latin1), Keys{"c:#130"});    // é
  EXPECT_EQ(decode("\xa4", latin1), Keys{"u:U+00A4"});  // the currency sign
  EXPECT_EQ(decode("\x85x", latin1), Keys{"c:x"});      // no character: dropped
  InputCharset ascii;
  ascii.utf8 = false;
  EXPECT_EQ(decode("\xc3\xa9z", ascii), Keys{"c:z"});
}

// A bracketed paste is text only: its line ends and control bytes never act, and after its end
// marker keys are keys again.
TEST(KeyDecoder, APasteIsPastedCharactersWithoutItsControlBytes) {
  const struct {
    const char* bytes;
    Keys keys;
  } cases[] = {
      {"\x1b[200~Visa\r\n\x1b[201~", {"p:V", "p:i", "p:s", "p:a"}},
      {"\x1b[200~a\tb\x03"
       "c\x7f\x1a\x1b[201~\r",
       {"p:a", "p:b", "p:c", "c:#13"}},
      {"\x1b[200~\xc3\xa9\xe2\x82\xac\xff\x1b[201~", {"p:#130", "pu:U+20AC", "bell"}},
      {"\x1b[200~\xe2\x86\x90\x1b[201~", {"p:#27"}},  // a glyph is text, pasted or typed
      // An ESC inside the paste is a control byte; what follows it is text, even the start of
      // the end marker.
      {"\x1b[200~a\x1b[Ab\x1b[20x\x1b[201~",
       {"p:a", "p:[", "p:A", "p:b", "p:[", "p:2", "p:0", "p:x"}},
      {"\x1b[200~a\x1b\x1b[201~b", {"p:a", "c:b"}},
      {"\x1b[200~\x1b[200~a\x1b[201~", {"p:[", "p:2", "p:0", "p:0", "p:~", "p:a"}},
      {"\x1b[201~a", {"c:a"}},  // an end marker without a start is nothing
      {"\x1b[200~", {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const char b : std::string(c.bytes)) {
      shown += b == '\x1b' ? std::string("ESC") : std::string(1, b);
    }
    EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << shown;
  }
}

TEST(KeyDecoder, EscapeWaitsItsDelayForTheRestOfASequence) {
  KeyDecoder decoder(xtermLike(), {});
  EXPECT_FALSE(decoder.deadline());
  decoder.feed(0x1b, 1000);
  EXPECT_EQ(decoder.deadline(), 1000 + KeyDecoder::kEscapeDelayMs);
  decoder.expire(1024);
  EXPECT_EQ(drain(decoder), Keys{});
  decoder.expire(1025);
  EXPECT_EQ(drain(decoder), Keys{"c:#27"});
  EXPECT_FALSE(decoder.deadline());

  // Each byte of a sequence starts the delay again: a slow terminal still sends one key.
  decoder.feed(0x1b, 2000);
  decoder.feed('[', 2020);
  decoder.expire(2040);
  EXPECT_EQ(drain(decoder), Keys{});
  decoder.feed('A', 2044);
  EXPECT_EQ(drain(decoder), Keys{"s:72"});

  // Bytes that come too late are keys of their own.
  decoder.feed(0x1b, 3000);
  decoder.expire(3030);
  decoder.feed('[', 3031);
  decoder.feed('A', 3031);
  EXPECT_EQ(drain(decoder), (Keys{"c:#27", "c:[", "c:A"}));
}

TEST(KeyDecoder, TwoEscapesWaitForTheSecondOnesSequence) {
  KeyDecoder decoder(xtermLike(), {});
  decoder.feed(0x1b, 0);
  decoder.feed(0x1b, 0);
  EXPECT_EQ(drain(decoder), Keys{"c:#27"});
  EXPECT_TRUE(decoder.deadline());
  decoder.feed('O', 10);
  decoder.feed('M', 10);
  EXPECT_EQ(drain(decoder), Keys{"c:#13"});
}

}  // namespace
}  // namespace talveron
