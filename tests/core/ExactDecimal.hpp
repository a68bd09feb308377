#pragma once

// An exact reference for the shortest decimal of a double, kept apart from the code under
// test: every double and every midpoint between two neighbouring doubles is a dyadic
// rational, so each has a finite decimal expansion. The reference writes those expansions
// out in full and decides everything by comparing digit strings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace spot::testing {

// A positive decimal 0.digits x 10^point: digits without leading or trailing zeros. With
// that normal form, numbers of equal point compare as their digit strings do.
struct Decimal {
    std::string digits;
    int point = 0;
};

inline int compareDecimal(const Decimal& a, const Decimal& b) {
    if (a.point != b.point) return a.point < b.point ? -1 : 1;
    const int c = a.digits.compare(b.digits);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

inline Decimal normalised(std::string digits, int point) {
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    point -= static_cast<int>(lead);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return {digits, point};
}

// Little-endian limbs of base 10^9: an unbounded unsigned integer, only as much of one
// as the expansions need.
using Limbs = std::vector<std::uint32_t>;
constexpr std::uint64_t limbBase = 1000000000u;

inline void multiplySmall(Limbs& limbs, std::uint64_t factor) {  // factor below 2^32
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
        const std::uint64_t product = limb * factor + carry;
        limb = static_cast<std::uint32_t>(product % limbBase);
        carry = product / limbBase;
    }
    for (; carry != 0; carry /= limbBase) limbs.push_back(static_cast<std::uint32_t>(carry % limbBase));
}

// 5^n for a negative power and 2^n for a positive one, kept once computed.
inline const Limbs& scale(int power) {
    static std::vector<Limbs> fives;
    static std::vector<Limbs> twos;
    auto& table = power < 0 ? fives : twos;
    const std::uint64_t step = power < 0 ? 5 : 2;
    const auto n = static_cast<std::size_t>(power < 0 ? -power : power);
    if (table.empty()) table.push_back({1});
    while (table.size() <= n) {
        Limbs next = table.back();
        multiplySmall(next, step);
        table.push_back(std::move(next));
    }
    return table[n];
}

// The exact decimal of numerator x 2^power (numerator positive, below 2^60).
inline Decimal exactDecimal(std::uint64_t numerator, int power) {
    const Limbs& factor = scale(power);
    const std::uint64_t parts[2] = {numerator % limbBase, numerator / limbBase};
    Limbs product(factor.size() + 3, 0);
    for (std::size_t j = 0; j < 2; ++j) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < factor.size(); ++i) {
            const std::uint64_t sum = product[i + j] + factor[i] * parts[j] + carry;
            product[i + j] = static_cast<std::uint32_t>(sum % limbBase);
            carry = sum / limbBase;
        }
        for (std::size_t i = factor.size() + j; carry != 0; ++i) {
            const std::uint64_t sum = product[i] + carry;
            product[i] = static_cast<std::uint32_t>(sum % limbBase);
            carry = sum / limbBase;
        }
    }
    while (product.size() > 1 && product.back() == 0) product.pop_back();
    std::string digits;
    digits.reserve(product.size() * 9);
    for (std::size_t i = product.size(); i-- > 0;) {
        std::uint32_t limb = product[i];
        char part[9];
        for (int d = 8; d >= 0; --d, limb /= 10) part[d] = static_cast<char>('0' + limb % 10);
        digits.append(part, 9);
    }
    const int point = static_cast<int>(digits.size()) + (power < 0 ? power : 0);
    return normalised(digits, point);
}

// A positive finite double as integer x 2^power, through frexp alone.
struct Dyadic {
    std::uint64_t integer;
    int power;
};

inline Dyadic dyadicOf(double value) {
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 53)), exponent - 53};
}

struct RoundingInterval {
    Decimal low;
    Decimal value;
    Decimal high;
};

// The double and the two points halfway to its neighbours, exactly. Neighbouring doubles
// differ by at most one in their binary exponent, so all three are numerators below 2^57
// over one power of two.
inline RoundingInterval roundingInterval(double value) {
    const double below = std::nextafter(value, 0.0);
    const double above = std::nextafter(value, std::numeric_limits<double>::infinity());
    const Dyadic v = dyadicOf(value);
    const Dyadic b = below > 0 ? dyadicOf(below) : v;
    const Dyadic a = std::isfinite(above) ? dyadicOf(above) : v;
    const int t = std::min({v.power, b.power, a.power}) - 1;
    auto at = [t](const Dyadic& d, int extra) { return d.integer << (d.power - t - extra); };
    RoundingInterval interval;
    interval.value = exactDecimal(at(v, 0), t);
    // The smallest positive double has zero below it: half of it is the lower end.
    interval.low = exactDecimal(below > 0 ? at(b, 1) + at(v, 1) : at(v, 1), t);
    // Past the largest double the spacing stays that of its binade.
    const std::uint64_t spacing = std::isfinite(above) ? at(a, 0) - at(v, 0) : at(v, 0) - at(b, 0);
    interval.high = exactDecimal(at(v, 0) + spacing / 2, t);
    return interval;
}

// The first k digits of a digit string, completed with zeros.
inline std::string leadingDigits(const std::string& digits, std::size_t k) {
    return k <= digits.size() ? digits.substr(0, k) : digits + std::string(k - digits.size(), '0');
}

// The digit string plus one in its last place, and whether it grew a digit.
inline std::string incremented(std::string digits, bool& grew) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    grew = i == 0;
    if (grew) return std::string("1").append(digits);
    ++digits[i - 1];
    return digits;
}

inline bool strictlyInside(const Decimal& candidate, const RoundingInterval& interval) {
    return compareDecimal(interval.low, candidate) < 0 && compareDecimal(candidate, interval.high) < 0;
}

// The shortest digits strictly inside the rounding interval; the nearest of them, an
// exact tie going to the larger.
inline Decimal referenceDigits(double value) {
    const RoundingInterval interval = roundingInterval(value);
    const Decimal& v = interval.value;
    for (std::size_t k = 1;; ++k) {
        const std::string floorDigits = leadingDigits(v.digits, k);
        const Decimal below = normalised(floorDigits, v.point);
        if (v.digits.size() <= k) return below;  // the value itself has k digits
        bool grew = false;
        const std::string ceilDigits = incremented(floorDigits, grew);
        const Decimal above = normalised(ceilDigits, v.point + (grew ? 1 : 0));
        const bool belowInside = strictlyInside(below, interval);
        const bool aboveInside = strictlyInside(above, interval);
        if (!belowInside && !aboveInside) continue;
        if (belowInside && aboveInside) {
            // The digits past the k-th, as a fraction of one unit in the k-th place.
            const std::string rest = v.digits.substr(k);
            return rest.compare("5") >= 0 ? above : below;
        }
        return belowInside ? below : above;
    }
}

// The written form of a positive finite value from its digits.
inline std::string referenceText(double value) {
    const Decimal d = referenceDigits(value);
    if (d.point >= 0 && d.point <= 7) {
        if (d.point == 0) return std::string("0.").append(d.digits);
        const std::string whole = leadingDigits(d.digits, static_cast<std::size_t>(d.point));
        const std::string rest = d.digits.size() > whole.size() ? d.digits.substr(whole.size()) : "0";
        return whole + "." + rest;
    }
    const std::string rest = d.digits.size() > 1 ? d.digits.substr(1) : "0";
    return d.digits.substr(0, 1) + "." + rest + "e" + std::to_string(d.point - 1);
}

}  // namespace spot::testing
