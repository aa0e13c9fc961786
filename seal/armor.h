// The armored form of an age file (what `age -a` writes): the binary file as strict PEM, RFC 7468
// section 3, with the label "AGE ENCRYPTED FILE". Lines of 64 base64 characters (with "="
// padding) between the begin and end lines, the last one as short as it needs to be; LF or CR LF
// at every line end; whitespace before the begin line and after the end line, and nothing else.
// Any other form is refused, so an armored file has exactly one reading.
#pragma once

#include <string>
#include <string_view>

namespace talveron {

// Whether a file that starts with these bytes is armored (whitespace, then the begin line's
// first bytes).
bool startsArmored(std::string_view start);

// Turns the armored text back into the binary file, as it arrives in blocks. Throws SealError
// (kNotSealed) at the first byte that breaks the form.
class ArmorReader {
 public:
  // Appends to `out` the bytes of the binary file that the text so far completes.
  void feed(std::string_view text, std::string& out);
  // At the end of the text: refuses one that stopped before its end line.
  void finish();

 private:
  enum class Part { kBefore, kBeginLine, kBody, kAfter };
  void line(std::string_view text, std::string& out);

  Part part_ = Part::kBefore;
  std::string line_;           // the line being read, without its line end
  bool lastLineSeen_ = false;  // a line shorter than 64 characters: only the end line may follow
  bool sawData_ = false;
};

}  // namespace talveron
