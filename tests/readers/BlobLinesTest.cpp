// The blob lines of a blobs map: their words, the four checks in their order, the
// messages, and the values that the words become.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ReadBlobs.hpp"
#include "ReadText.hpp"
#include "ReaderCases.hpp"

namespace spot::testing {
namespace {

using namespace std::string_literals;

// These pieces begin with a blank because blobMessage puts them directly after the blob number.
constexpr std::string_view fourValues = " does not contain four space separated values";
constexpr std::string_view badColour = " has an invalid colour (not within the range 0..7)";
constexpr std::string_view badRadius = " has an invalid radius";

std::string blobMessage(int blob, std::string_view piece) {
    return "ERROR: Blob " + std::to_string(blob) + std::string(piece) + " (line " + std::to_string(blob + 2) + ")";
}

// A map of the given blob lines under a valid header.
std::string mapOf(const std::vector<std::string>& blobLines) {
    // The height of 2 does not limit the number of blob lines; a test below puts 100000 of them
    // under this same header.
    std::string text = "3\n2\n";
    for (const auto& line : blobLines) text += line + "\n";
    return text;
}

// Takes the text through both steps, prepareLines and parseContent, and gives the message of the
// fault, or nothing if the map is accepted. The parsed blobs are dropped.
std::optional<std::string> faultOfMap(const std::string& text) {
    return runErrorOf([&] { parseContent(prepareLines(text)); });
}

// The message of the position check for the blob lines; checked for its frame in
// PositionMessage below, and compared whole everywhere else.
std::string positionMessage(int blob) {
    // The wording of this check is learned from the reader itself: "x" is no number and everything
    // else in the map is valid, so no other check can speak first.
    const auto message = faultOfMap(mapOf({"1 1 1 1", "x 1 1 1"}));
    // Gives a text that no real message equals, so the comparisons of the callers fail and an
    // empty optional is not dereferenced.
    if (!message) return "<no position message>";
    const std::string frame = "ERROR: Blob 2";
    // The frame is 13 characters and the tail 9, so a message of n characters yields a piece of n
    // - 22. The frame ends at the digit, which leaves the piece its leading blank, as in the
    // constants above.
    const std::string piece = message->substr(frame.size(), message->size() - frame.size() - std::string(" (line 4)").size());
    return blobMessage(blob, piece);
}

TEST(NumberWords, GrammarOfUnsignedAndSignedDecimals) {
    struct Case {
        std::string word;
        bool isUnsigned;
        bool isSigned;
    };
    // A number is digits, or digits on both sides of one point; the signed form adds at most one
    // leading minus. The slash and the colon are the ASCII neighbours of "0" and "9" and catch a
    // range that is off by one. The bytes above 0x7F are a Latin-1 superscript one, an
    // Arabic-Indic digit in UTF-8 and a no-break space, none of them a digit here.
    const Case cases[] = {
        {"0", true, true},
        {"007", true, true},
        {"12.50", true, true},
        {"00.0", true, true},
        {"1234567890123456789012345678901234567890.5", true, true},
        {"-3", false, true},
        {"-0", false, true},
        {"-0.25", false, true},
        {"-007.100", false, true},
        {"1.", false, false},
        {".5", false, false},
        {"1.2.3", false, false},
        {"1..2", false, false},
        {"+1", false, false},
        {"1e2", false, false},
        {"3,", false, false},
        {"3,5", false, false},
        {"-", false, false},
        {"--1", false, false},
        {"-.5", false, false},
        {"-1.", false, false},
        {"1-2", false, false},
        {"1-", false, false},
        {"", false, false},
        {".", false, false},
        {"-1-", false, false},
        {"0x1", false, false},
        {"1/2", false, false},
        {"1:", false, false},
        {"\xB9", false, false},
        {"1\x00"s, false, false},
        {"\xD9\xA1", false, false},
        {"1\xA0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.word));
        EXPECT_EQ(isUnsignedNumber(c.word), c.isUnsigned);
        EXPECT_EQ(isSignedNumber(c.word), c.isSigned);
    }
}

TEST(NumberWords, ColourWordsAreOneDigitFromZeroToSeven) {
    for (const char* const word : {"0", "1", "2", "3", "4", "5", "6", "7"}) EXPECT_TRUE(isColourWord(word)) << word;
    // The slash and the colon border the digits in ASCII, and 0xB7 is the byte of "7" with its top
    // bit set, so a check that masks the byte would let it through. "07" and "00" show that the
    // length counts and not the value.
    for (const char* const word : {"8", "9", "/", ":", "07", "00", "-1", "-0", "7.0", "a", "", " 1", "\xB7"})
        EXPECT_FALSE(isColourWord(word)) << visible(word);
}

TEST(SplitBlobLine, WordsAreSeparatedByRunsOfAnyWhitespaceByte) {
    struct Case {
        std::string line;
        std::vector<std::string> words;  // empty: not four words
    };
    // Blank, tab, line feed, vertical tab, form feed, carriage return and 0xA0 separate words,
    // while 0x1C, 0x1F and 0x85 belong to them. The literals are split because a hexadecimal
    // escape takes in every hexadecimal digit that follows: "\xA02" would be one escape and not a
    // byte and a "2". The suffix s keeps a string going past a zero byte.
    const Case cases[] = {
        {"1 2 3 4", {"1", "2", "3", "4"}},
        {"1\t2\t3\t4", {"1", "2", "3", "4"}},
        {"1   2  \t 3      4", {"1", "2", "3", "4"}},
        {"1\v2\f3\r4", {"1", "2", "3", "4"}},
        {"1\xA0" "2\xA0" "3\xA0" "4", {"1", "2", "3", "4"}},
        {"1\n2\n3\n4", {"1", "2", "3", "4"}},
        {" \t1 2 3 4\r\xA0", {"1", "2", "3", "4"}},
        {"a,  b, c, d", {"a,", "b,", "c,", "d"}},
        {"\x1C" "a b\x85" "c d \x1F", {"\x1C" "a", "b\x85" "c", "d", "\x1F"}},
        {"\x00 \x01 \x7F \xFF"s, {"\x00"s, "\x01", "\x7F", "\xFF"}},
        {"", {}},
        {" \t\xA0 ", {}},
        {"1 2 3", {}},
        {"1 2 3 4 5", {}},
        {"1 2 3 4 # remark", {}},
        {"1\x1C" "2 3 4", {}},
        {"1\x1F" "2 3 4", {}},
        {"1\x85" "2 3 4", {}},
        {"1,2,3,4", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.line));
        const auto words = splitBlobLine(c.line);
        if (c.words.empty()) {
            EXPECT_FALSE(words.has_value());
        } else {
            // Stops the test before an empty optional is dereferenced.
            ASSERT_TRUE(words.has_value());
            EXPECT_EQ(std::vector<std::string>(words->begin(), words->end()), c.words);
        }
    }
}

// Each word goes to its own check: which check a line fails tells which word was tested.
TEST(BlobLineChecks, EachWordHasItsOwnCheck) {
    struct Case {
        std::string line;
        std::string message;  // empty: the line passes
    };
    const std::string position = positionMessage(1);
    // In each faulty line only the expected check has cause to complain, or it runs before the
    // others that do. "1 2 -0 3" fails as a radius because the radius takes the unsigned form,
    // while "-12.5 -0 0 0" passes because x and y take the signed one. In "1, 2, 3, 4" the colour
    // is good and the radius "3," is met before the position "1,".
    const std::vector<Case> cases = {
        {"1 2 3 4", ""},
        {"1.5 0.5 1 4", ""},
        {"-12.5 -0 0 0", ""},
        {"3 -0.000 007 7", ""},
        {"1 2 0.0 5", ""},
        {"1 2 12.50 5", ""},
        {"1\t2   3\v4", ""},
        {"1\xA0" "2\xA0" "3\xA0" "4", ""},
        {"1\f2\r3 4", ""},
        {"", blobMessage(1, fourValues)},
        {" \t \r", blobMessage(1, fourValues)},
        {"1 2 3", blobMessage(1, fourValues)},
        {"1 2 3 4 5", blobMessage(1, fourValues)},
        {"1 2 3 4 remark", blobMessage(1, fourValues)},
        {"1\x1C" "2 3 4", blobMessage(1, fourValues)},
        {"1\x1F" "2 3 4", blobMessage(1, fourValues)},
        {"1 2\x85" "3 4", blobMessage(1, fourValues)},
        {"1,2,3,4", blobMessage(1, fourValues)},
        {"1, 2, 3, 4", blobMessage(1, badRadius)},
        {"1 2 3 8", blobMessage(1, badColour)},
        {"1 2 3 07", blobMessage(1, badColour)},
        {"1 2 3 00", blobMessage(1, badColour)},
        {"1 2 3 -1", blobMessage(1, badColour)},
        {"1 2 3 7.0", blobMessage(1, badColour)},
        {"1 2 3 a", blobMessage(1, badColour)},
        {"1 2 3 /", blobMessage(1, badColour)},
        {"1 2 -1 3", blobMessage(1, badRadius)},
        {"1 2 1. 3", blobMessage(1, badRadius)},
        {"1 2 .5 3", blobMessage(1, badRadius)},
        {"1 2 1.2.3 3", blobMessage(1, badRadius)},
        {"1 2 +1 3", blobMessage(1, badRadius)},
        {"1 2 1e2 3", blobMessage(1, badRadius)},
        {"1 2 -0 3", blobMessage(1, badRadius)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.line));
        // A valid line after it, so that a blank line is not a trailing one.
        const auto fault = faultOfMap(mapOf({c.line, "1 2 3 4"}));
        if (c.message.empty()) {
            // GoogleTest evaluates the streamed text only when the expectation fails, so *fault is
            // not touched while the optional is empty.
            EXPECT_FALSE(fault.has_value()) << *fault;
        } else {
            // An optional without a value is unequal to any string, so a faulty line that is
            // accepted fails here too.
            EXPECT_EQ(fault, c.message);
        }
    }
    // Each bad word is tried as x, as y and as both, and the message must be the same: it does not
    // tell which of the two was wrong.
    for (const char* const bad : {"-", "--1", "-.5", "+1", "1e2", "1.", "abc", "1-2", "\xB9"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(faultOfMap(mapOf({std::string(bad) + " 2 3 4"})), position);
        EXPECT_EQ(faultOfMap(mapOf({"2 " + std::string(bad) + " 3 4"})), position);
        EXPECT_EQ(faultOfMap(mapOf({std::string(bad) + " " + bad + " 3 4"})), position);
    }
}

TEST(BlobLineChecks, PositionMessageStandsInTheCommonFrame) {
    const auto message = faultOfMap(mapOf({"1 1 1 1", "x 1 1 1"}));
    ASSERT_TRUE(message.has_value());
    const std::string lead = "ERROR: Blob 2 ";
    const std::string tail = " (line 4)";
    ASSERT_TRUE(message->starts_with(lead)) << *message;
    ASSERT_TRUE(message->ends_with(tail)) << *message;
    // The ASSERTs up to here also guard the subtraction below, whose unsigned result would wrap
    // around for a message shorter than its frame.
    ASSERT_GT(message->size(), lead.size() + tail.size()) << "the piece has more than its leading blank";
    // Starting one character before the end of the lead keeps the leading blank, so this is the
    // same piece that positionMessage cuts out.
    const std::string piece = message->substr(lead.size() - 1, message->size() - lead.size() - tail.size() + 1);
    // The position message must differ from the other three, or the tests could not tell from a
    // message which check had failed.
    EXPECT_NE(piece, fourValues);
    EXPECT_NE(piece, badColour);
    EXPECT_NE(piece, badRadius);
    EXPECT_EQ(piece.find('\n'), std::string::npos);
    // The same piece for a bad y and for both, and the numbers follow the blob.
    EXPECT_EQ(faultOfMap(mapOf({"1 1 1 1", "1 y 1 1"})), *message);
    EXPECT_EQ(faultOfMap(mapOf({"1 1 1 1", "x y 1 1"})), *message);
    EXPECT_EQ(faultOfMap(mapOf({"1 1 1 1", "1 1 1 1", "1 1 1 1", "1 1 1 1", "1 1 1 1", "1 1 1 1", "1 1 1 1",
                                "1 1 1 1", "1 1 1 1", "1 1 1 1", "1 1 1 1", "1 -- 1 1"})),
              "ERROR: Blob 12" + piece + " (line 14)");
}

// The first pass with any failing line reports, at its lowest failing line.
TEST(BlobLineChecks, ThePassesRunInOrderOverAllLines) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    // The order is word count, colour, radius, position, each over all lines before the next
    // begins. In the first case blob 1 has a bad colour, yet blob 2 is reported because the count
    // is checked everywhere first. In the second, the bad radius of blob 3 comes before the bad
    // position of blob 1.
    const Case cases[] = {
        {{"1 1 1 9", "1 1 1"}, blobMessage(2, fourValues)},
        {{"abc 1 1 1", "1 1 1 1", "1 1 -1 1"}, blobMessage(3, badRadius)},
        {{"1 1 1 1", "1 1 1 1 1", "1 1 1 1", "1 1 1 1 1"}, blobMessage(2, fourValues)},
        {{"1 1 1 1", "1 1 x 8"}, blobMessage(2, badColour)},
        {{"1 1 x 1", "1 1 1 8"}, blobMessage(2, badColour)},
        {{"x 1 1 1", "1 1 1 9", "1 1 1 8"}, blobMessage(2, badColour)},
        {{"1 1 1 1", "1 y 1 1", "x 1 1 1"}, positionMessage(2)},
        {{"1 1 1 1", "", "1 1 1 1"}, blobMessage(2, fourValues)},
        {{"", "1 1 1 1"}, blobMessage(1, fourValues)},
        {{"1 1 1 9", "1 1 1 1", "\t", "1 1 1 1"}, blobMessage(3, fourValues)},
        {{"1 1 1 1", "1 1 1 1", "1 1 1 1", "x 1 1 1", "1 1 1 1 1"}, blobMessage(5, fourValues)},
        // Comma-separated values pass the first two checks and fail the radius check.
        {{"1, 1, 1, 1", "x 1 1 1"}, blobMessage(1, badRadius)},
    };
    for (const auto& c : cases) {
        const std::string text = mapOf(c.lines);
        SCOPED_TRACE(visible(text));
        EXPECT_EQ(faultOfMap(text), c.message);
    }
    // Blank lines after the last blob line are no blob lines.
    const Blobs blobs = parseContent(prepareLines(mapOf({"1 1 1 7", "", "\t", " \r"})));
    EXPECT_EQ(blobs.blobs.size(), 1u);
}

TEST(BlobLineChecks, BlobAndLineNumbersOfALongMap) {
    std::vector<std::string> lines(100000, "1.5 -2 0.5 3");
    lines.push_back("1 2 3");
    lines.push_back("1 2 3 9");
    EXPECT_EQ(faultOfMap(mapOf(lines)), blobMessage(100001, fourValues));
    // Cuts off exactly the two bad lines, so the same map must now be accepted whole.
    lines.resize(100000);
    const Blobs blobs = parseContent(prepareLines(mapOf(lines)));
    EXPECT_EQ(blobs.blobs.size(), 100000u);
}

// The values of words that passed the checks: the nearest double, ties to even.
TEST(ToBlob, NumbersAreTheNearestDouble) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // 2^1024 - 2^970, halfway between the largest double and 2^1024: it rounds to even,
    // which is beyond the largest double.
    const std::string halfwayToOverflow =
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330"
        "286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069"
        "855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";
    // Changing the last digit from 2 to 1 gives the integer just below the halfway point, which
    // rounds down to the largest double. Telling the two apart takes all 309 digits.
    std::string belowHalfway = halfwayToOverflow;
    belowHalfway.back() = '1';
    struct Case {
        std::string word;
        double value;
    };
    // From 2^53 = 9007199254740992 on, doubles are 2 apart. The value ending in 993 is a tie and
    // goes to the even 992, the one ending in 995 goes to 996, and a tiny fraction added to 993
    // tips it to 994. Values out of range give infinity or zero and no fault. The smallest
    // positive double is about 4.94e-324; 3e-324 is more than half of that and rounds up to it.
    const Case cases[] = {
        {"0", 0.0},
        {"1.5", 1.5},
        {"12.50", 12.5},
        {"-0.25", -0.25},
        {"0.1", 0.1},
        {"-123.456", -123.456},
        {"1234567890123456789012345678901234567890", 1234567890123456789012345678901234567890.0},
        {"-1234567890123456789012345678901234567890.0987654321", -1234567890123456789012345678901234567890.0},
        {"0.1234567890123456789012345678901234567890", 0.1234567890123456789012345678901234567890},
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.0000000000000000000000000001", 9007199254740994.0},
        {"-9007199254740993", -9007199254740992.0},
        {"1" + std::string(400, '0'), infinity},
        {"-" + std::string(400, '9') + ".5", -infinity},
        {halfwayToOverflow, infinity},
        {belowHalfway, std::numeric_limits<double>::max()},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"0." + std::string(307, '0') + "1", 1e-308},
        {"0." + std::string(323, '0') + "3", std::numeric_limits<double>::denorm_min()},
        {std::string(400, '0') + "1.5", 1.5},
        {"1." + std::string(400, '0') + "1", 1.0},
        {"0.3" + std::string(400, '3'), 1.0 / 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.word));
        // The radius has no sign in its form, so it gets the same digits without the minus, and
        // the check below compares it with the absolute value.
        const std::string unsignedWord = c.word.front() == '-' ? c.word.substr(1) : c.word;
        const Blob blob = toBlob({c.word, c.word, unsignedWord, "5"});
        EXPECT_EQ(blob.x, c.value);
        EXPECT_EQ(blob.y, c.value);
        EXPECT_EQ(blob.radius, std::fabs(c.value));
        EXPECT_EQ(blob.colour, 5);
    }
}

TEST(ToBlob, MinusZeroIsNegativeZeroAndColourIsTheDigit) {
    // The last word is not zero as written but too small for a double. It must still come out as a
    // zero that keeps its minus.
    const std::string zeros[] = {"-0", "-0.0", "-000.000", "-0." + std::string(400, '0') + "1"};
    for (const auto& zero : zeros) {
        const Blob blob = toBlob({zero, "0", "0", "0"});
        // This holds for both zeros, since -0.0 and 0.0 compare equal; the signbit check after it
        // tells them apart.
        EXPECT_EQ(blob.x, 0.0);
        EXPECT_TRUE(std::signbit(blob.x)) << zero;
        EXPECT_FALSE(std::signbit(blob.y));
        EXPECT_FALSE(std::signbit(blob.radius));
    }
    for (int colour = 0; colour <= 7; ++colour) {
        const std::string word(1, static_cast<char>('0' + colour));
        EXPECT_EQ(toBlob({"1", "2", "3", word}).colour, colour);
    }
}

}  // namespace
}  // namespace spot::testing
