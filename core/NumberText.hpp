#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spot {

// Plain decimal, "-" before a negative value.
std::string decimalText(std::int64_t value);

// The decimal digits of a positive finite double that lie strictly inside its rounding
// interval, shortest first, then nearest, an exact tie going to the larger:
// value = 0.digits x 10^exponent, digits without leading or trailing zeros.
struct ShortestDigits {
    std::string digits;
    int exponent;
};
ShortestDigits shortestDigits(double positiveFiniteValue);

// The one real number the system writes: the shortest digits, in plain notation for
// magnitudes in [0.1, 10^7) and in exponent notation otherwise, "-" before a negative
// value, "Infinity" for an infinite one.
std::string realText(double value);

}  // namespace spot
