// The armor cases of the age test kit, as their files stand (their binary file is an X25519 one:
// what matters here is whether the armor reads, and as what), with a kit file's text fed whole
// and in small pieces.
#include "seal/armor.h"

#include <gtest/gtest.h>

#include <string>

#include "seal/age_format.h"

namespace talveron {
namespace {

// Both frame lines carry their LF, so a case can join them straight to the body; a case that
// alters a frame line spells out its own.
constexpr std::string_view kBegin = "-----BEGIN AGE ENCRYPTED FILE-----\n";
constexpr std::string_view kEnd = "-----END AGE ENCRYPTED FILE-----\n";
// The kit's armored file, line by line.
constexpr std::string_view kLines[] = {
    "YWdlLWVuY3J5cHRpb24ub3JnL3YxCi0+IFgyNTUxOSBURWlGMHlwcXIrYnB2Y3FY\n",
    "TnlDVkpwTDdPdXdQZFZ3UEw3S1FFYkZET0NjCkVtRUNBRWNLTituL1ZzOVNiV2lW\n",
    "K0h1MHIrRThSNzdEZFdZeWQ4M253N1UKLS0tIFZuKzU0anFpaVVDRStXWmNFVlkz\n",
    "ZjFzcUhqbHUvejFMQ1EvVDdYbTdxSTAK7s9ix86RtDMnTmjU8vkTTLdMW/73vqpS\n",
};
// 16 characters with one "=" make four groups of three bytes less one: 4 * 3 - 1 = 11 bytes.
constexpr std::string_view kLast = "yPC8DpksHoMx+2Y=\n";

// The four full lines, 4 * 65 = 260 characters with their LFs, without the short last line, so
// that a case can follow them with an altered one or with none.
std::string body() {
  std::string text;
  for (const std::string_view line : kLines) text += line;
  return text;
}

std::string armored(std::string_view before = "", std::string_view after = "") {
  return std::string(before) + std::string(kBegin) + body() + std::string(kLast) +
         std::string(kEnd) + std::string(after);
}

// Expects bare LF line ends: a line that already ended in CR LF would come out with CR CR LF.
std::string withCrLf(std::string text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The binary file, or "(refused)".
std::string dearmor(std::string_view text, size_t piece) {
  ArmorReader reader;
  std::string out;
  try {
    // `piece` must not be 0, or the loop would never advance; substr cuts the last piece down to
    // what remains.
    for (size_t at = 0; at < text.size(); at += piece) reader.feed(text.substr(at, piece), out);
    // Inside the try because a text that stops before its end line, as in armor_no_end_line, is
    // refused only here, once no more can come.
    reader.finish();
  } catch (const SealError& error) {
    EXPECT_EQ(error.failure, SealFailure::kNotSealed);
    // Bytes that earlier lines already put in `out` are dropped, so a text refused halfway gives
    // the same result as one refused at its start.
    return "(refused)";
  }
  return out;
}

TEST(Armor, TheAgeTestKitsArmorCases) {
  const std::string full = body() + std::string(kLast);
  // Most refused cases change one thing in a good file. armor_not_canonical turns the last "Y"
  // (24, 011000) into "Z" (25, 011001): the two low bits encode no data and must be zero.
  // armor_short_line holds the same base64, but with 16 characters on its first line and 64 on the
  // four after it, and a short line may only be the last.
  const struct {
    const char* name;
    std::string text;
    bool reads;
  } cases[] = {
      {"armor", armored(), true},
      {"armor_crlf", withCrLf(armored()), true},
      {"armor_no_eol", armored().substr(0, armored().size() - 1), true},
      {"armor_whitespace_outside", armored("\n\n   \t\n", "\n   \t\n"), true},
      {"armor_empty_line_begin", std::string(kBegin) + "\n" + full + std::string(kEnd), false},
      {"armor_empty_line_end", std::string(kBegin) + full + "\n" + std::string(kEnd), false},
      {"armor_garbage_leading", armored("garbage\n"), false},
      {"armor_garbage_trailing", armored("", "garbage\n"), false},
      {"armor_headers",
       std::string(kBegin) + "Headers: are\nNot: allowed\n\n" + full + std::string(kEnd), false},
      {"armor_whitespace_begin",
       "----- BEGIN AGE ENCRYPTED FILE -----\n" + full + std::string(kEnd), false},
      {"armor_whitespace_end", std::string(kBegin) + full + "----- END AGE ENCRYPTED FILE -----\n",
       false},
      {"armor_whitespace_eol",
       std::string(kBegin) + body().substr(0, body().size() - 1) + " \n" + std::string(kLast) +
           std::string(kEnd),
       false},
      {"armor_whitespace_last_line",
       std::string(kBegin) + body() + "yPC8DpksHoMx+2Y= \n" + std::string(kEnd), false},
      {"armor_whitespace_line_start", std::string(kBegin) + " " + full + std::string(kEnd), false},
      {"armor_no_padding", std::string(kBegin) + body() + "yPC8DpksHoMx+2Y\n" + std::string(kEnd),
       false},
      {"armor_not_canonical",
       std::string(kBegin) + body() + "yPC8DpksHoMx+2Z=\n" + std::string(kEnd), false},
      {"armor_pgp_checksum", std::string(kBegin) + "\n" + full + "=J2ub\n" + std::string(kEnd),
       false},
      {"armor_short_line",
       std::string(kBegin) + "YWdlLWVuY3J5cHRp\n" +
           "b24ub3JnL3YxCi0+IFgyNTUxOSBURWlGMHlwcXIrYnB2Y3FYTnlDVkpwTDdPdXdQ\n" +
           "ZFZ3UEw3S1FFYkZET0NjCkVtRUNBRWNLTituL1ZzOVNiV2lWK0h1MHIrRThSNzdE\n" +
           "ZFdZeWQ4M253N1UKLS0tIFZuKzU0anFpaVVDRStXWmNFVlkzZjFzcUhqbHUvejFM\n" +
           "Q1EvVDdYbTdxSTAK7s9ix86RtDMnTmjU8vkTTLdMW/73vqpSyPC8DpksHoMx+2Y=\n" + std::string(kEnd),
       false},
      {"armor_lowercase",
       "-----begin age encrypted file-----\n" + full + "-----end age encrypted file-----\n", false},
      {"armor_wrong_type",
       "-----BEGIN AGE ENCRYPTED FILES-----\n" + full + "-----END AGE ENCRYPTED FILES-----\n",
       false},
      {"armor_no_end_line", std::string(kBegin) + full, false},
      {"armor_long_line",
       std::string(kBegin) + body().substr(0, body().size() - 1) + "yPC8\n" + std::string(kEnd),
       false},
      {"armor_invalid_character_payload",
       std::string(kBegin) + body() + "yPC8Dp*sHoMx+2Y=\n" + std::string(kEnd), false},
      {"armor_eol_between_padding",
       std::string(kBegin) + body() + "yPC8DpksHoMx+2Y\n=\n" + std::string(kEnd), false},
  };
  for (const auto& c : cases) {
    // One piece holds the whole text; pieces of 1 split every CR from its LF; pieces of 7 cut the
    // lines at shifting places, since a line with its LF is 65 = 9 * 7 + 2 characters.
    for (const size_t piece : {c.text.size(), size_t{1}, size_t{7}}) {
      const std::string read = dearmor(c.text, piece);
      EXPECT_EQ(read != "(refused)", c.reads) << c.name << ", in pieces of " << piece;
      if (c.reads) {
        EXPECT_TRUE(read.starts_with("age-encryption.org/v1\n-> X25519 ")) << c.name;
        EXPECT_EQ(read.size(), 4 * 48 + 11u) << c.name;
      }
    }
  }
}

// A last line of exactly 64 characters is a whole line, and the end line follows it.
TEST(Armor, AFullLastLine) {
  // No kLast here: the end line comes straight after the fourth full line, so the result is 192
  // bytes.
  const std::string text = std::string(kBegin) + body() + std::string(kEnd);
  EXPECT_EQ(dearmor(text, text.size()).size(), 4 * 48u);
  // The begin line is cut off on purpose: its first bytes are enough to tell.
  EXPECT_TRUE(startsArmored(" \n-----BEGIN AGE"));
  EXPECT_FALSE(startsArmored("age-encryption.org/v1\n"));
}

}  // namespace
}  // namespace talveron
