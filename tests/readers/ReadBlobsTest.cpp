// Whole blobs map files read from disk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReadBlobs.hpp"
#include "ReaderCases.hpp"

namespace spot::testing {
namespace {

using namespace std::string_literals;

// Reads whole map files with readBlobs and checks the size, the blobs in file order and the
// message of the first fault. expectBlobs compares one result with a case and stops when the
// number of blobs differs, since the loop would otherwise index past a shorter list. Faults are
// caught by runErrorOf and compared directly, or through expectMessage where the wording is not
// fixed.
void expectBlobs(const Blobs& actual, std::int32_t width, std::int32_t height, const std::vector<Blob>& blobs) {
    EXPECT_EQ(actual.width, width);
    EXPECT_EQ(actual.height, height);
    ASSERT_EQ(actual.blobs.size(), blobs.size());
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        SCOPED_TRACE("blob " + std::to_string(i + 1));
        EXPECT_EQ(actual.blobs[i].x, blobs[i].x);
        EXPECT_EQ(actual.blobs[i].y, blobs[i].y);
        EXPECT_EQ(actual.blobs[i].radius, blobs[i].radius);
        EXPECT_EQ(actual.blobs[i].colour, blobs[i].colour);
    }
}

TEST(ReadBlobs, ReadsWholeMapsInFileOrder) {
    struct Case {
        std::string text;
        std::int32_t width;
        std::int32_t height;
        std::vector<Blob> blobs;
    };
    const std::vector<Blob> one = {{1.5, 0.5, 1, 4}};
    // The coordinates and radii have exact binary forms, so comparing them with EXPECT_EQ is
    // sound. Negative coordinates and a radius of 0 are valid input.
    const std::vector<Blob> three = {{-1, 2.25, 0, 7}, {3, -0.5, 12.5, 0}, {0.125, 100, 7, 3}};
    // Sizes wrap to 32 bits: 4294967306 is 2^32 + 10 and reads as 10, and 2147483648 becomes
    // INT32_MIN. A negative height is accepted here and kept as it is.
    const Case cases[] = {
        {"2\n1\n", 2, 1, {}},
        {"2\n1", 2, 1, {}},
        {"2\n1\n\n \t\n\r\n", 2, 1, {}},
        {"3\n2\n1.5 0.5 1 4\n", 3, 2, one},
        {"3\n2\n1.5 0.5 1 4", 3, 2, one},
        {"3\r\n2\r\n1.5 0.5 1 4\r\n", 3, 2, one},
        {"3\r\n2\r\n1.5 0.5 1 4\r\n\r\n\r\n", 3, 2, one},
        {"\t3\r\n (2) \n\xA0" "1.5\t0.5  1\v4\f\n\n\t\v\f\r \xA0\n", 3, 2, one},
        {"10\n-4\n-1\t2.25  0 7\n\xA0 3\v-0.5\f 12.50\r0\n0.125 100 7 3\n", 10, -4, three},
        {"4294967306\n0x0A\n-1 2.25 0 7\n3 -0.5 12.50 0\n0.125 0100 07 3\n", 10, 10, three},
        {"2147483648\n-2147483648\n1.5 0.5 1 4\n", INT32_MIN, INT32_MIN, one},
    };
    const ScratchDir dir;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.text));
        const std::string name = dir.write("map" + std::to_string(++index) + ".txt", c.text);
        expectBlobs(readBlobs(name), c.width, c.height, c.blobs);
    }
}

TEST(ReadBlobs, ReportsTheFirstFaultOfAFile) {
    const ScratchDir dir;
    const std::string cases[][2] = {
        {"0\n2\n", "ERROR: The width of a blobs map cannot be zero (line 1)"},
        {"3\r\n0\r\n1 2 3\r\n", "ERROR: The height of a blobs map cannot be zero (line 2)"},
        {"3\r\n2\r\n1 2 3 4\r\n\r\n1 2 3 4\r\n", "ERROR: Blob 2 does not contain four space separated values (line 4)"},
        {"3\n2\n1 2 3 4\n1 2 3 9", "ERROR: Blob 2 has an invalid colour (not within the range 0..7) (line 4)"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(visible(text));
        const std::string name = dir.write("map.txt", text);
        EXPECT_EQ(runErrorOf([&] { readBlobs(name); }), message);
    }
    // The first three texts have fewer than two lines once trailing blank lines are dropped; the
    // last has a height that is not an integer.
    for (const std::string text : {"", "\n\n", "3\n", "3\nabc\n1 2 3 4\n"}) {
        SCOPED_TRACE(visible(text));
        const std::string name = dir.write("map.txt", text);
        expectMessage(runErrorOf([&] { readBlobs(name); }), undesigned,
                      {"ERROR: The height of a blobs map cannot be zero (line 2)"});
    }
}

}  // namespace
}  // namespace spot::testing
