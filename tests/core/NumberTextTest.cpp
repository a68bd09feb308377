// The one real number the system writes: the cell size of the page, in its shortest
// decimal form. Literal cases first, then a property check of many doubles against an
// exact reference (ExactDecimal.hpp).

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ByteSink.hpp"
#include "Common.hpp"
#include "ExactDecimal.hpp"
#include "ExpectedPage.hpp"
#include "NumberText.hpp"
#include "PageRender.hpp"

namespace spot::testing {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Line 22 of the page of a bitmap without rows.
std::string sizeLineOf(std::int32_t width, std::int32_t height) {
    StringSink out;
    pageRender(/*outline=*/false, Bitmap{width, height, Rows::of({})}, out.sink());
    const std::string& text = out.finishedText();
    std::size_t start = 0;
    for (int line = 1; line < 22; ++line) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

struct CellSizeCase {
    std::int32_t width;
    std::int32_t height;
    const char* written;
};

const CellSizeCase cellSizeCases[] = {
    {2, 2, "200.0"},
    {3, 7, "92.85714285714286"},
    {40, 65, "10.0"},
    {7, 1, "57.142857142857146"},
    {1, 1, "400.0"},
    {3, 3, "133.33333333333334"},
    {300, 2, "1.3333333333333333"},
    {4000, 1, "0.1"},
    {4001, 1, "9.997500624843789e-2"},
    {10, 7000, "9.285714285714286e-2"},
    {1, 5451, "0.1192441753806641"},
    {2, -5, "-130.0"},
    {-1, 1, "-400.0"},
    {1, -1, "-650.0"},
    {2147483647, 1, "1.8626451500983188e-7"},
    {-2147483647 - 1, 1, "-1.862645149230957e-7"},
    {1 << 27, 1, "2.9802322387695313e-6"},
    {-(1 << 27), 1, "-2.9802322387695313e-6"},
    {1, 1 << 22, "1.5497207641601563e-4"},
    // A zero field makes its quotient infinite; the other one is the smaller.
    {0, 1, "650.0"},
    {1, 0, "400.0"},
    {0, 0, "Infinity"},
};

// The table pins the tests' statement of the cell size too: each written size reads back
// as exactly the expected quotient.
TEST(CellSize, EveryTableRowIsWrittenAsExpectedDirectlyAndOnThePage) {
    for (const auto& c : cellSizeCases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " height " << c.height);
        const double size = expectedCellSize(c.width, c.height);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(c.written, nullptr)), std::bit_cast<std::uint64_t>(size));
        EXPECT_EQ(realText(size), c.written);
        EXPECT_EQ(sizeLineOf(c.width, c.height), std::string("/sze ") + c.written + " def");
    }
}

TEST(CellSize, ExactTiesBetweenTwoShortestCandidatesGoToTheLarger) {
    // 400 / 2^27 = 2.98023223876953125e-6 exactly, halfway between ...5312e-6 and ...5313e-6.
    const ShortestDigits tie = shortestDigits(400.0 / 134217728.0);
    EXPECT_EQ(tie.digits, "29802322387695313");
    EXPECT_EQ(tie.exponent, -5);
    const ShortestDigits other = shortestDigits(650.0 / 4194304.0);
    EXPECT_EQ(other.digits, "15497207641601563");
    EXPECT_EQ(other.exponent, -3);
}

struct TextCase {
    double value;
    const char* written;
};

TEST(RealText, PlainFormCoversExactlyTheMagnitudesFromOneTenthBelowTenMillion) {
    const TextCase cases[] = {
        {0.1, "0.1"},
        {std::nextafter(0.1, 0.0), "9.999999999999999e-2"},
        {std::nextafter(0.1, 1.0), "0.10000000000000002"},
        {0.5, "0.5"},
        {1.0, "1.0"},
        {1.5, "1.5"},
        {123456.789, "123456.789"},
        {9999999.0, "9999999.0"},
        {9999999.5, "9999999.5"},
        {std::nextafter(1e7, 0.0), "9999999.999999998"},
        {1e7, "1.0e7"},
        {std::nextafter(1e7, 2e7), "1.0000000000000002e7"},
        {1e-5, "1.0e-5"},
        {1e22, "1.0e22"},
        // 10^23 lies exactly halfway between two doubles: an end of the interval of the
        // one nearest to it (ties to even), so not inside it.
        {1e23, "9.999999999999999e22"},
        {-0.1, "-0.1"},
        {-9999999.5, "-9999999.5"},
        {-1e7, "-1.0e7"},
        {-130.0, "-130.0"},
        {infinity, "Infinity"},
        {-infinity, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(realText(c.value), c.written) << "for " << c.value;
}

TEST(RealText, PowersOfTwoAndTheExtremesOfTheDoubles) {
    const TextCase cases[] = {
        {0x1p-1074, "5.0e-324"},
        {0x1p-1073, "1.0e-323"},
        {3 * 0x1p-1074, "1.5e-323"},
        {std::nextafter(0x1p-1022, 0.0), "2.225073858507201e-308"},
        {0x1p-1022, "2.2250738585072014e-308"},
        {0x1p-20, "9.5367431640625e-7"},
        {0x1p-4, "6.25e-2"},
        {0x1p-3, "0.125"},
        {0x1p10, "1024.0"},
        {0x1p23, "8388608.0"},
        {0x1p24, "1.6777216e7"},
        {0x1p63, "9.223372036854776e18"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {-0x1p-1074, "-5.0e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(realText(c.value), c.written) << "for " << c.value;
}

// The shortest round-trip form that std::to_chars finds, as a decimal.
Decimal toCharsDecimal(double value, std::string& text) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    text.assign(buffer, result.ptr);
    std::string digits;
    for (const char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9') digits += c;
    return normalised(digits, std::atoi(text.c_str() + text.find('e') + 1) + 1);
}

// All that the property test states about one positive finite value.
void checkAgainstReference(double value) {
    SCOPED_TRACE(::testing::Message() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(value));
    const Decimal expected = referenceDigits(value);
    // The text carries all of the digits and the exponent.
    const std::string text = realText(value);
    ASSERT_EQ(text, referenceText(value));

    // The text reads back as the same double.
    double back = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(parsed.ptr, text.data() + text.size());
    ASSERT_EQ(back, value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value);

    // to_chars reads back under ties-to-even, so it may also use an end of the interval:
    // a form strictly inside has our length, and a shorter one must be such an end.
    std::string shortestText;
    const Decimal shortest = toCharsDecimal(value, shortestText);
    const RoundingInterval interval = roundingInterval(value);
    if (strictlyInside(shortest, interval)) {
        ASSERT_EQ(expected.digits.size(), shortest.digits.size()) << shortestText;
    } else {
        ASSERT_GT(expected.digits.size(), shortest.digits.size()) << shortestText;
        ASSERT_TRUE(compareDecimal(shortest, interval.low) == 0 || compareDecimal(shortest, interval.high) == 0)
            << shortestText << " is neither inside the rounding interval nor an end of it";
    }
}

TEST(RealTextProperty, RandomBitPatternsMatchTheExactReference) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 12000; ++i) {
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        if (!std::isfinite(value) || value == 0) continue;
        if (value < 0) {
            // The sign is written before the form of the magnitude; a few of these suffice.
            if (i % 8 == 1) {
                ASSERT_EQ(realText(value), std::string("-").append(realText(-value)));
            }
            continue;
        }
        checkAgainstReference(value);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(RealTextProperty, SubnormalsAndShortMantissasMatchTheExactReference) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Subnormals: any fraction, exponent field zero.
        const std::uint64_t fraction = random() >> (12 + random() % 52);
        if (fraction != 0) checkAgainstReference(std::bit_cast<double>(fraction));
        // Few significant bits at a random exponent: short decimals and exact values.
        const int exponent = static_cast<int>(random() % 2046) - 1022;
        const double shortValue = std::ldexp(static_cast<double>(1 + random() % 64), exponent);
        if (std::isfinite(shortValue) && shortValue > 0) checkAgainstReference(shortValue);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(RealTextProperty, EveryPowerOfTwoAndItsNeighboursMatchTheExactReference) {
    // At a power of two the double below is nearer than the one above: the interval is
    // lopsided, and the lower end is where a symmetric interval would be wrong.
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        checkAgainstReference(power);
        checkAgainstReference(std::nextafter(power, infinity));
        if (exponent > -1074) checkAgainstReference(std::nextafter(power, 0.0));
        if (::testing::Test::HasFatalFailure()) return;
    }
    checkAgainstReference(std::numeric_limits<double>::max());
}

TEST(RealTextProperty, PowersOfTenAndTheirNeighboursMatchTheExactReference) {
    for (int exponent = -323; exponent <= 308; ++exponent) {
        const std::string literal = "1e" + std::to_string(exponent);
        const double power = std::strtod(literal.c_str(), nullptr);
        for (const double value : {power, std::nextafter(power, 0.0), std::nextafter(power, infinity)})
            if (std::isfinite(value) && value > 0) checkAgainstReference(value);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(RealTextProperty, EveryCellSizeNearTheExtremesMatchesTheExactReference) {
    // Quotients of the page writer for many sizes, small and large, of either sign.
    std::mt19937 random(99);
    for (int i = 0; i < 3000; ++i) {
        const auto width = static_cast<std::int32_t>(random());
        const auto height = static_cast<std::int32_t>(i < 1500 ? 1 + random() % 10000 : random());
        if (width == 0 || height == 0) continue;
        const double size = expectedCellSize(width, height);
        const std::string expected = size < 0 ? std::string("-").append(referenceText(-size)) : referenceText(size);
        ASSERT_EQ(realText(size), expected) << "width " << width << " height " << height;
    }
}

TEST(ExactReference, AgreesWithKnownShortestForms) {
    // The reference itself, on values whose shortest form is known independently.
    EXPECT_EQ(referenceText(0.1), "0.1");
    EXPECT_EQ(referenceText(400.0 / 134217728.0), "2.9802322387695313e-6");
    EXPECT_EQ(referenceText(0x1p-1074), "5.0e-324");
    EXPECT_EQ(referenceText(std::numeric_limits<double>::max()), "1.7976931348623157e308");
    EXPECT_EQ(referenceText(1e23), "9.999999999999999e22");
    EXPECT_EQ(referenceText(92.85714285714286), "92.85714285714286");
}

TEST(DecimalText, WritesIntegersInPlainDecimal) {
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(7), "7");
    EXPECT_EQ(decimalText(-12), "-12");
    EXPECT_EQ(decimalText(2147483647), "2147483647");
    EXPECT_EQ(decimalText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(decimalText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(I2f, GivesTheDoubleOfExactlyTheSameValue) {
    EXPECT_EQ(i2f(0), 0.0);
    EXPECT_FALSE(std::signbit(i2f(0)));
    EXPECT_EQ(i2f(1), 1.0);
    EXPECT_EQ(i2f(-1), -1.0);
    EXPECT_EQ(i2f(std::numeric_limits<std::int32_t>::min()), -2147483648.0);
    // A float would round this to 2^31.
    EXPECT_EQ(i2f(std::numeric_limits<std::int32_t>::max()), 2147483647.0);
    EXPECT_NE(i2f(std::numeric_limits<std::int32_t>::max()), 2147483648.0);
}

}  // namespace
}  // namespace spot::testing
