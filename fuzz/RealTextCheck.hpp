#pragma once

// An exact check of the text of a real number: that it reads back as the same double, has
// the right notation, and carries the shortest digit string strictly inside the double's
// rounding interval, the nearest of that length, an exact tie going to the larger.
// Everything is decided with integer arithmetic on n x 2^a x 10^b, so no rounding enters
// the verdict.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace spot::testing {

// An unbounded natural number: only what exact comparisons of scaled values need.
class Natural {
public:
    explicit Natural(std::uint64_t value = 0) {
        for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
    }

    Natural& times(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            carry += std::uint64_t{limb} * factor;
            limb = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        if (factor == 0) limbs_.clear();
        return *this;
    }
    Natural& timesTenTo(int power) {
        for (; power >= 9; power -= 9) times(1000000000u);
        for (; power > 0; --power) times(10);
        return *this;
    }
    Natural& timesTwoTo(int power) {
        if (limbs_.empty() || power <= 0) return *this;
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(power / 32), 0u);
        if (power % 32 != 0) times(1u << (power % 32));
        return *this;
    }

    friend int compare(const Natural& a, const Natural& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    std::vector<std::uint32_t> limbs_;  // least significant first, no zero limb on top
};

// Sign of (a x 2^a2 x 10^a10) - (b x 2^b2 x 10^b10).
inline int compareExact(std::uint64_t a, int a2, int a10, std::uint64_t b, int b2, int b10) {
    const int two = std::min(a2, b2);
    const int ten = std::min(a10, b10);
    Natural left(a);
    Natural right(b);
    left.timesTwoTo(a2 - two).timesTenTo(a10 - ten);
    right.timesTwoTo(b2 - two).timesTenTo(b10 - ten);
    return compare(left, right);
}

// Empty when text is right for value (a finite double), else what is wrong.
inline std::string realTextProblem(double value, const std::string& text) {
    // It reads back as the same double, negative zero included.
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::bit_cast<std::uint64_t>(back) != std::bit_cast<std::uint64_t>(value))
        return "does not read back as the same double";
    const bool negative = std::signbit(value);
    if (negative != (!text.empty() && text[0] == '-')) return "the sign is wrong";
    const std::string_view magnitude = std::string_view(text).substr(negative ? 1 : 0);
    const double v = std::fabs(value);
    if (v == 0) return magnitude == "0.0" ? "" : "zero is not written 0.0";

    // Notation: plain digits "." digits, or d "." digits "e" exponent.
    const std::size_t point = magnitude.find('.');
    const std::size_t e = magnitude.find('e');
    auto allDigits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (point == std::string_view::npos) return "there is no point";
    const std::string_view whole = magnitude.substr(0, point);
    const std::string_view fraction = magnitude.substr(point + 1, e == std::string_view::npos ? e : e - point - 1);
    if (!allDigits(whole) || !allDigits(fraction)) return "the digits around the point are malformed";
    if (fraction.size() > 1 && fraction.back() == '0') return "the fraction ends in a zero";
    int exponent = 0;  // the written exponent, 0 in plain notation
    const bool plain = e == std::string_view::npos;
    if (plain) {
        if (whole.size() > 1 && whole[0] == '0') return "the whole part has a leading zero";
        if (whole == "0" && fraction[0] == '0') return "plain notation below 0.1";
        if (whole.size() > 7) return "plain notation at or above 10^7";
    } else {
        const std::string_view written = magnitude.substr(e + 1);
        const std::string_view digits = !written.empty() && written[0] == '-' ? written.substr(1) : written;
        if (!allDigits(digits) || digits[0] == '0' || digits.size() > 4) return "the exponent is malformed";
        exponent = std::atoi(std::string(written).c_str());
        if (whole.size() != 1 || whole[0] == '0') return "the exponent form does not have one leading digit";
        if (exponent >= -1 && exponent <= 6) return "exponent notation for a value in [0.1, 10^7)";
    }
    if (plain != (v >= 0.1 && v < 1e7)) return "the notation does not fit the magnitude";

    // The digit string as n x 10^p with n free of trailing zeros.
    std::string digits = std::string(whole) + std::string(fraction);
    int p = exponent - static_cast<int>(fraction.size());
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    while (!digits.empty() && digits.back() == '0') digits.pop_back(), ++p;
    if (digits.empty() || digits.size() > 17) return "no digits, or more than 17";
    const std::uint64_t n = std::stoull(digits);
    const int k = static_cast<int>(digits.size());

    // The double as m x 2^q, its rounding interval as (low, high) x 2^(q-2).
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const std::uint64_t fractionBits = bits & ((std::uint64_t{1} << 52) - 1);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t m = biased == 0 ? fractionBits : fractionBits | (std::uint64_t{1} << 52);
    const int q = biased == 0 ? -1074 : biased - 1075;
    const bool narrowBelow = fractionBits == 0 && biased > 1;
    const std::uint64_t low = 4 * m - (narrowBelow ? 1 : 2);
    const std::uint64_t high = 4 * m + 2;
    auto inside = [&](std::uint64_t c, int ten) {
        return compareExact(low, q - 2, 0, c, 0, ten) < 0 && compareExact(c, 0, ten, high, q - 2, 0) < 0;
    };
    if (!inside(n, p)) return "the digits lie outside the rounding interval";

    // The decade: 10^(E-1) <= v < 10^E.
    int decade = static_cast<int>(std::floor(std::log10(v))) + 1;
    while (compareExact(m, q, 0, 1, 0, decade - 1) < 0) --decade;
    while (compareExact(m, q, 0, 1, 0, decade) >= 0) ++decade;
    // floor(v x 10^s), for values that fit 64 bits.
    auto floorScaled = [&](int s) {
        const long double estimate = std::floor(static_cast<long double>(v) * std::pow(10.0L, s));
        std::uint64_t f = static_cast<std::uint64_t>(std::clamp(estimate, 0.0L, 1e18L));
        while (f > 0 && compareExact(f, 0, -s, m, q, 0) > 0) --f;
        while (compareExact(f + 1, 0, -s, m, q, 0) <= 0) ++f;
        return f;
    };
    auto significant = [](std::uint64_t c) {
        while (c != 0 && c % 10 == 0) c /= 10;
        int count = 0;
        for (; c != 0; c /= 10) ++count;
        return count;
    };

    // No string of k - 1 digits lies inside: on the grid 10^(E-j) only the two neighbours
    // of v can, and any shorter string inside would bring one of them inside too.
    if (k > 1) {
        const int s = (k - 1) - decade;
        const std::uint64_t f = floorScaled(s);
        for (const std::uint64_t c : {f, f + 1})
            if (c != 0 && significant(c) <= k - 1 && inside(c, -s)) return "a shorter digit string lies inside";
    }
    // Of the k-digit strings inside, the nearest; at an exact tie, the larger.
    const int s = k - decade;
    const std::uint64_t f = floorScaled(s);
    const bool belowInside = inside(f, -s);
    const bool aboveInside = inside(f + 1, -s);
    // 2v against (2f + 1) x 10^-s: below it the lower neighbour is nearer.
    const bool lowerNearer = compareExact(m, q + 1, 0, 2 * f + 1, 0, -s) < 0;
    const std::uint64_t best = belowInside && (!aboveInside || lowerNearer) ? f : f + 1;
    if (compareExact(best, 0, -s, n, 0, p) != 0) return "not the nearest digit string of its length";
    return {};
}

}  // namespace spot::testing
