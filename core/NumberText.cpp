#include "NumberText.hpp"

#include "Common.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace spot {

std::string decimalText(std::int64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    // Work on the magnitude as unsigned so that the most negative value needs no case.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = '-';
    return std::string(at, end);
}

namespace {

// Just enough of an unbounded unsigned integer for exact comparisons of scaled values.
class BigInt {
public:
    explicit BigInt(std::uint64_t value) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiplyByPowerOfTen(int exponent) {
        for (; exponent >= 9; exponent -= 9) multiply(1000000000u);
        static constexpr std::uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        if (exponent > 0) multiply(small[exponent]);
    }

    void shiftLeft(int bits) {
        if (limbs_.empty()) return;
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
        const int rest = bits % 32;
        if (rest == 0) return;
        std::uint32_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint32_t next = limb >> (32 - rest);
            limb = (limb << rest) | carry;
            carry = next;
        }
        if (carry != 0) limbs_.push_back(carry);
    }

    friend int compare(const BigInt& a, const BigInt& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    std::vector<std::uint32_t> limbs_;  // least significant first, no leading zero limbs
};

BigInt scaled(std::uint64_t value, int powerOfTen, int powerOfTwo) {
    BigInt result(value);
    result.multiplyByPowerOfTen(powerOfTen);
    result.shiftLeft(powerOfTwo);
    return result;
}

// Sign of a x 10^a10 x 2^a2 - b x 10^b10 x 2^b2, exactly, for exponents of either sign.
int compareScaled(std::uint64_t a, int a10, int a2, std::uint64_t b, int b10, int b2) {
    const int common10 = std::min(a10, b10);
    const int common2 = std::min(a2, b2);
    return compare(scaled(a, a10 - common10, a2 - common2), scaled(b, b10 - common10, b2 - common2));
}

// The double as (4m) x 2^(q-2), with the ends of its rounding interval as numerators over
// the same power of two: every quantity below is an integer times powers of 2 and 10.
struct Interval {
    std::uint64_t value;  // 4m
    std::uint64_t low;    // lower midpoint
    std::uint64_t high;   // upper midpoint
    int powerOfTwo;       // q - 2
};

Interval intervalOf(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = biased == 0 ? -1074 : biased - 1075;
    // At a power of two the next lower double is only half as far away.
    const bool closerBelow = fraction == 0 && biased > 1;
    return {4 * mantissa, closerBelow ? 4 * mantissa - 1 : 4 * mantissa - 2, 4 * mantissa + 2, exponent - 2};
}

constexpr int maxDigits = 18;

std::uint64_t powerOfTen(int exponent) {
    std::uint64_t result = 1;
    while (exponent-- > 0) result *= 10;
    return result;
}

// The decimal exponent E with 10^(E-1) <= value < 10^E.
int decimalExponent(double value, const Interval& v) {
    int e = static_cast<int>(std::floor(std::log10(value))) + 1;
    while (compareScaled(v.value, 0, v.powerOfTwo, 1, e - 1, 0) < 0) --e;
    while (compareScaled(v.value, 0, v.powerOfTwo, 1, e, 0) >= 0) ++e;
    return e;
}

// The decimal exponent E of the smallest positive double, 4.9e-324: p below is at most
// maxDigits - E.
constexpr int smallestDecimalExponent = -323;
// The estimate relies on 10^p being finite in long double for every such p (an infinite
// one would leave the corrections 10^19 steps away), and on a 64-bit significand, which
// keeps it within one of the answer (below 2^60), so each correction takes a step at
// most. The x87 extended format has both.
static_assert(std::numeric_limits<long double>::max_exponent10 >= maxDigits - smallestDecimalExponent);
static_assert(std::numeric_limits<long double>::digits >= 64);

// floor(value x 10^p), known to fit in 64 bits.
std::uint64_t scaledFloor(double value, const Interval& v, int p) {
    const long double estimate = std::floor(static_cast<long double>(value) * std::pow(10.0L, p));
    auto n = static_cast<std::uint64_t>(std::clamp(estimate, 0.0L, 1e19L));
    while (n > 0 && compareScaled(n, 0, 0, v.value, p, v.powerOfTwo) > 0) --n;
    while (compareScaled(n + 1, 0, 0, v.value, p, v.powerOfTwo) <= 0) ++n;
    return n;
}

}  // namespace

// Not std::to_chars: its shortest form may be an end of the rounding interval and it breaks
// exact ties to even, where these digits lie strictly inside and a tie goes to the larger.
ShortestDigits shortestDigits(double value) {
    const Interval v = intervalOf(value);
    const int e = decimalExponent(value, v);
    const std::uint64_t widest = scaledFloor(value, v, maxDigits - e);
    for (int k = 1; k <= maxDigits; ++k) {
        // Candidates of k digits: the two integers around value x 10^(k-e), times 10^(e-k).
        const int p = k - e;
        const std::uint64_t below = widest / powerOfTen(maxDigits - k);
        const std::uint64_t above = below + 1;
        auto inside = [&](std::uint64_t n) {
            return compareScaled(v.low, 0, v.powerOfTwo, n, -p, 0) < 0 &&
                   compareScaled(n, -p, 0, v.high, 0, v.powerOfTwo) < 0;
        };
        const bool belowInside = inside(below);
        const bool aboveInside = inside(above);
        if (!belowInside && !aboveInside) continue;
        // Nearest wins; at an exact tie (value x 10^p = below + 1/2) the larger.
        const bool takeAbove =
            aboveInside && (!belowInside || compareScaled(2 * below + 1, 0, 0, v.value, p, v.powerOfTwo + 1) <= 0);
        const std::uint64_t chosen = takeAbove ? above : below;
        if (chosen == powerOfTen(k)) return {"1", e + 1};
        return {decimalText(static_cast<std::int64_t>(chosen)), e};
    }
    // Unreachable: 17 digits always lie strictly inside the interval.
    return {decimalText(static_cast<std::int64_t>(widest)), e};
}

std::string realText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::signbit(value)) return concat({"-", realText(-value)});
    if (std::isinf(value)) return "Infinity";
    if (value == 0) return "0.0";
    const auto [digits, e] = shortestDigits(value);
    if (e >= 0 && e <= 7) {
        if (e == 0) return concat({"0.", digits});
        const auto whole = static_cast<std::size_t>(e);
        if (digits.size() <= whole) return concat({digits, std::string(whole - digits.size(), '0'), ".0"});
        return concat({digits.substr(0, whole), ".", digits.substr(whole)});
    }
    const std::string_view rest = digits.size() > 1 ? std::string_view(digits).substr(1) : "0";
    return concat({digits.substr(0, 1), ".", rest, "e", decimalText(e - 1)});
}

}  // namespace spot
