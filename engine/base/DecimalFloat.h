// A decimal number read as a float, the same in every locale and with every C++ library: the phone's
// library has no floating-point std::from_chars, and strtof reads the decimal point of the current locale.
#pragma once

#include <string_view>

namespace stage {

// The whole of `text` as [-]DIGITS[.DIGITS][(e|E)[+|-]DIGITS] (digits on at least one side of the point),
// rounded to the nearest float, ties to even. False, with `out` untouched, for anything else: no leading
// '+' or space, no hexadecimal, no inf or nan, and no value that rounds to infinity or, not being zero, to
// zero.
bool parseDecimalFloat(std::string_view text, float& out);

}  // namespace stage
