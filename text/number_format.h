// Number forms: the display form of writeNumber, the card-line form and the money form.
// Every form starts from the exact value of the single-precision number and rounds in decimal,
// so 0.125 is a true half and rounds up to 0.13.
#pragma once

#include <string>
#include <string_view>

namespace talveron {

// The money patterns every amount is shown with.
inline constexpr std::string_view kCreditLinePattern = "$#####.##";
inline constexpr std::string_view kAnnualFeePattern = "$###.##";

// " 1 ", " .5 ", "-3 ", " 1.234568E+07 ": sign position, digits, one trailing space.
std::string displayForm(float value);

// The display form without its sign-position space and trailing space: "1500", ".5", "-3".
std::string cardLineForm(float value);

// "$ 1500.00" for 1500 with "$#####.##"; "$%1500.00" when the field is too small.
std::string formatMoney(float value, std::string_view pattern);

}  // namespace talveron
