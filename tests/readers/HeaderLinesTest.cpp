// The width line and the height line of both readers, read here through the blobs map
// reader; the bitmap reader's own messages are checked with its files.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "ReadBlobs.hpp"
#include "ReadText.hpp"
#include "ReaderCases.hpp"

namespace spot::testing {
namespace {

using namespace std::string_literals;

// These three texts belong to the blobs map reader alone. They serve as expected messages in the
// cases, and check also passes them together to expectMessage.
constexpr std::string_view widthLine = "ERROR: Error in the width line of the blobs map (line 1)";
constexpr std::string_view widthZero = "ERROR: The width of a blobs map cannot be zero (line 1)";
constexpr std::string_view heightZero = "ERROR: The height of a blobs map cannot be zero (line 2)";

// A header and what the reader makes of it: the width and height, or a fault.
struct HeaderCase {
    std::string text;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Empty means that the text is accepted and that width and height count. A view does not own
    // its characters, so it must refer to text that outlives the case, as the constants above do.
    std::string_view fault = {};
};

// The type of the second argument picks the overload: a number expects success, a text expects a
// fault. The line stands over a valid height of 2, so widthCase("007", 7) reads "007\n2\n" and
// expects 7 by 2.
HeaderCase widthCase(std::string line, std::int32_t width) { return {line + "\n2\n", width, 2}; }
HeaderCase widthCase(std::string line, std::string_view fault) { return {line + "\n2\n", 0, 0, fault}; }
// Puts the line under a valid width of 3, so that only the height line can be at fault.
HeaderCase heightCase(std::string line, std::int32_t height) { return {"3\n" + line + "\n", 3, height}; }
HeaderCase heightCase(std::string line, std::string_view fault) { return {"3\n" + line + "\n", 0, 0, fault}; }

void check(const HeaderCase& c) {
    SCOPED_TRACE(visible(c.text));
    // Filled inside the lambda, and left empty when the reader reports a fault.
    std::optional<Blobs> blobs;
    const auto fault = runErrorOf([&] { blobs = parseContent(prepareLines(c.text)); });
    if (c.fault.empty()) {
        // A failing ASSERT leaves only this function, so the callers' loops go on with their next
        // case, and blobs is not dereferenced when it holds nothing.
        ASSERT_FALSE(fault.has_value()) << *fault;
        EXPECT_EQ(blobs->width, c.width);
        EXPECT_EQ(blobs->height, c.height);
        // The accepted cases consist of a header alone, so this also shows that a map without blob
        // lines is valid.
        EXPECT_TRUE(blobs->blobs.empty());
    } else {
        expectMessage(fault, c.fault, {widthLine, widthZero, heightZero});
    }
}

TEST(WidthLine, DigitsOnlyReducedModulo2To32) {
    // The digits are reduced modulo 2^32 and then read as a signed number: 2147483648 becomes
    // INT32_MIN, 4294967295 becomes -1 and 4294967299 becomes 3. The check for zero comes after
    // the reduction, so 4294967296 counts as a zero width. Whitespace around the digits is
    // dropped, 0xA0 included, but 0x85 and 0x1C are not whitespace and spoil the line.
    const HeaderCase cases[] = {
        widthCase("3", 3),
        widthCase("007", 7),
        widthCase("\t12\r", 12),
        widthCase(" \v\f\xA0" "12\xA0 ", 12),
        widthCase("2147483647", 2147483647),
        widthCase("2147483648", INT32_MIN),
        widthCase("4294967295", -1),
        widthCase("4294967299", 3),
        widthCase("000004294967299", 3),
        widthCase("18446744073709551619", 3),  // 2^64 + 3: no 64-bit overflow either
        widthCase("0", widthZero),
        widthCase("00", widthZero),
        widthCase("4294967296", widthZero),
        widthCase("18446744073709551616", widthZero),
        widthCase("+3", widthLine),
        widthCase("-3", widthLine),
        widthCase("3.0", widthLine),
        widthCase("3 0", widthLine),
        widthCase("3\t0", widthLine),
        widthCase("0x10", widthLine),
        widthCase("3x", widthLine),
        widthCase("(3)", widthLine),
        widthCase("3e0", widthLine),
        widthCase("", widthLine),
        widthCase(" \t ", widthLine),
        widthCase("3\x85", widthLine),
        widthCase("\x1C" "3", widthLine),
        widthCase("3\x00"s, widthLine),
        widthCase("\xB3", widthLine),  // superscript three in Latin-1: not a digit
        widthCase("\xD9\xA3", widthLine),  // an Arabic-Indic digit in UTF-8: not a digit
        // The width line wins over the height line when both are wrong.
        {"0\nabc\n", 0, 0, widthZero},
        {"0\n\n1 2 3 4\n", 0, 0, widthZero},
        {"x\n0\n", 0, 0, widthLine},
        {"x\nabc\n", 0, 0, widthLine},
    };
    for (const auto& c : cases) check(c);
}

TEST(HeightLine, IntegerFormValues) {
    // Accepted are decimal, hexadecimal and octal integers and decimals with an exponent, with one
    // optional minus and any number of matched brackets around the whole. The result wraps as the
    // width does: 3e9 is 3000000000, and less 4294967296 that gives -1294967296.
    const HeaderCase cases[] = {
        heightCase("2", 2),
        heightCase("( 2 )", 2),
        heightCase("((2))", 2),
        heightCase("( ( 2 ) )", 2),
        heightCase("0x2", 2),
        heightCase("0X02", 2),
        heightCase("0o2", 2),
        heightCase("0O2", 2),
        heightCase("2e0", 2),
        heightCase("2E+0", 2),
        heightCase("2e00", 2),
        heightCase("2e-0", 2),  // an exponent of value 0 is not negative, whatever its sign
        heightCase("2e01", 20),
        heightCase("12e3", 12000),
        heightCase("-2", -2),
        heightCase("- 2", -2),
        heightCase("(-2)", -2),
        heightCase("( - 2 )", -2),
        heightCase("\xA0(\v-\f2\r)\t"s, -2),  // every whitespace byte separates tokens
        heightCase("-0x10", -16),
        heightCase("0xfF", 255),
        heightCase("0o17", 15),
        heightCase("0x2e1", 0x2e1),  // the e is a hexadecimal digit here
        heightCase("4294967298", 2),
        heightCase("4294967295", -1),
        heightCase("-4294967297", -1),
        heightCase("2147483648", INT32_MIN),
        heightCase("-2147483648", INT32_MIN),
        heightCase("0xFFFFFFFF", -1),
        heightCase("0x100000002", 2),
        heightCase("0o37777777777", -1),
        heightCase("3e9", -1294967296),
        heightCase("1e31", INT32_MIN),  // 10^31 = 2^31 * 5^31
        heightCase("1e000000000000000000000000000000000000000000000000000031", INT32_MIN),
        heightCase("3e" + std::string(49, '0') + "1", 30),
        heightCase("7e" + std::string(50, '0'), 7),
    };
    for (const auto& c : cases) check(c);
}

TEST(HeightLine, ZeroValues) {
    // Zero is judged after the reduction modulo 2^32. Since 10^32 contains the factor 2^32, an
    // exponent of 32 or more gives zero whatever the digits before it are.
    const HeaderCase cases[] = {
        heightCase("0", heightZero),
        heightCase("-0", heightZero),
        heightCase("(- 0)", heightZero),
        heightCase("0x0", heightZero),
        heightCase("0o000", heightZero),
        heightCase("0e7", heightZero),
        heightCase("1e32", heightZero),
        heightCase("2e31", heightZero),  // 2 * 10^31 = 2^32 * 5^31
        heightCase("4294967296", heightZero),
        heightCase("-4294967296", heightZero),
        heightCase("0x100000000", heightZero),
        // A wrapping exponent would give 10 here.
        heightCase("1e4294967297", heightZero),
        heightCase("1e" + std::string(50, '9'), heightZero),
        // The height line is looked at before any blob line.
        {"3\n0\nnot a blob line\n", 0, 0, heightZero},
        {"3\n0\n1 2 3 9\n\n\n", 0, 0, heightZero},
    };
    for (const auto& c : cases) check(c);
}

TEST(HeightLine, LinesNotInTheIntegerForm) {
    // Among the near misses, a minus may not stand before a bracket, as in "-(2)", and a blank may
    // not split a numeral, as in "0x 2" or "2 e0". Exponents belong to decimals only, so "0o2e1"
    // is wrong, whereas "0x2e1" is valid as three hexadecimal digits.
    const char* const lines[] = {
        "0.2e1", "12e-3", "2e-1", "2.0", ".5", "+2", "--2", "- -2", "-(2)", "(2", "2)", "((2)", "(2))", "()", "(",
        ")2(", "(2)(2)", "2 3", "2 -", "two", "x", "", "-", "0x", "0X", "0o", "0xg", "0o8", "0o2e1", "0x2.0",
        "00x2", "2e", "2e+", "2e+-1", "2e1.0", "2 e0", "2e 0", "0 x2", "0x 2", "1_000", "1,000", "2\x85",
        "\x1C" "2", "-\x85" "2", "\xB2", "2h", "2 (",
    };
    for (const char* const line : lines) check(heightCase(line, undesigned));
    // These two stand apart from the list because its entries are C strings, which end at the
    // first zero byte: the line would be read as a valid "2".
    check(heightCase("2\x00"s, undesigned));
    check(heightCase("\x00" "2"s, undesigned));
    check(heightCase("2e" + std::string(50, '0') + "-1", undesigned));
    // Zeros in front do not hide that this exponent is -1. An exponent of -0 is accepted, as
    // IntegerFormValues shows.
    check(heightCase("2e-" + std::string(49, '0') + "1", undesigned));
    check({"3\n \t\r\n1 2 3 4\n", 0, 0, undesigned});  // a blank height line
    // The blob line has a bad colour too, but the height is judged before it.
    check({"3\nabc\n1 2 3 9\n", 0, 0, undesigned});
}

TEST(HeaderLines, FewerThanTwoPreparedLines) {
    // Trailing blank lines are dropped before the lines are counted, so "3\r\n\r\n \n" has just
    // one. The count is checked before the width: "x\n" and "0\n" do not give the width messages
    // they would give with a second line.
    const std::string texts[] = {"", "\n", "\n\n \t\r\n\xA0\n", "3", "3\n", "3\r\n\r\n \n", "x\n", "0\n", "\t\n"};
    for (const auto& text : texts) check({text, 0, 0, undesigned});
    // Two lines, the first of them empty: an empty width line.
    check({"\n3\n", 0, 0, widthLine});
}

TEST(HeaderLines, BodyIsTheLinesFromTheThirdOn) {
    const std::string text = "4\n5\n\na b\r\n c \n\n";
    const Header header = readHeaderLines(prepareLines(text), {"w", "z", "h"});
    EXPECT_EQ(header.width, 4);
    EXPECT_EQ(header.height, 5);
    EXPECT_EQ(header.body.firstNumber(), 3u);
    EXPECT_EQ(header.body.count(), 3u);
    std::vector<std::string> lines;
    // The callback receives views, so each line is copied into a string of its own for the
    // comparison after the walk.
    header.body.forEach([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", "a b", "c"}));

    const Header bare = readHeaderLines(prepareLines("4\n5\n \n"), {"w", "z", "h"});
    EXPECT_TRUE(bare.body.empty());
    EXPECT_EQ(bare.body.count(), 0u);
}

TEST(HeaderLines, MessagesAreTheOnesPassedIn) {
    // Three different texts show which member of the struct each fault uses.
    const HeaderMessages messages{"W-line", "W-zero", "H-zero"};
    const auto faultOf = [&](const std::string& text) {
        return runErrorOf([&] { readHeaderLines(prepareLines(text), messages); });
    };
    EXPECT_EQ(faultOf("3x\n2\n"), "W-line");
    EXPECT_EQ(faultOf("0\n2\n"), "W-zero");
    EXPECT_EQ(faultOf("3\n0\n"), "H-zero");
}

// Numerals of a million digits and exponents of any length take time linear in the
// length of the line: a quadratic reading of them would take minutes here.
TEST(HeaderLines, LongNumeralsAreReadInLinearTime) {
    const std::string million(1000000, '0');
    const auto start = std::chrono::steady_clock::now();
    // Long runs of the highest digit check the reduction as well: n hexadecimal digits f make 16^n
    // - 1, and n octal digits 7 make 8^n - 1, both -1 modulo 2^32 at this length. The nested
    // brackets would take a reader that calls itself once for each of them 100000 calls deep, and
    // the last case lacks one closing bracket.
    const HeaderCase cases[] = {
        widthCase(million + "7", 7),
        widthCase(std::string(1000000, '9'), -1),  // 10^n - 1 with n >= 32 is -1 modulo 2^32
        widthCase("1" + million, widthZero),
        heightCase(million + "2", 2),
        heightCase("-" + million + "5", -5),
        heightCase("1" + million, heightZero),
        heightCase(std::string(1000000, '9'), -1),
        heightCase("0x" + million + "f", 15),
        heightCase("0x" + std::string(1000000, 'f'), -1),
        heightCase("0o" + std::string(1000000, '7'), -1),
        heightCase("2e" + million, 2),
        heightCase("2e" + million + "1", 20),
        heightCase("2e" + std::string(1000000, '1'), heightZero),
        heightCase(std::string(100000, '(') + "2" + std::string(100000, ')'), 2),
        heightCase(std::string(100000, '(') + "2" + std::string(99999, ')'), undesigned),
    };
    for (const auto& c : cases) check(c);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The bound is for all the cases together and includes building their strings.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

}  // namespace
}  // namespace spot::testing
