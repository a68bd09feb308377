// What the three programs write for valid inputs, byte for byte, and how the output
// file is created.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExpectedPage.hpp"
#include "ProgramHarness.hpp"

namespace spot::testing {
namespace {

// One row of the table: the input given to a program and the exact file it must write. The label
// becomes part of a test name, so it may hold only letters, digits and underscores and must be
// unique per program.
struct Conversion {
    std::string label;
    const Program* program;
    std::string input;
    std::string output;
};

// googletest finds this overload by argument-dependent lookup and prints the short name instead of
// the whole struct.
void PrintTo(const Conversion& c, std::ostream* out) { *out << c.program->name << " " << c.label; }

std::string repeated(std::string_view row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.append(row).append("\n");
    return text;
}

// The expected cell sizes equal the smaller of 400 / width and 650 / height. For 40 x 65 both
// quotients are 10; for 1 x 5451 the height decides with 0.119...; for 3 x -2 the result is 650 /
// -2 = -325. The last digits matter, because pages are compared as text.
std::vector<Conversion> conversions() {
    const std::string worked = "3\n3\n1 1 1 1\n2 2 1 4\n0.5 2.5 1 2\n";
    // The same map as worked, with mixed white space and line ends. The literal is split after
    // \xA0 because a hex escape would otherwise take the following 2 as one more digit.
    const std::string workedMessy = "\t3\r\n 3 \r\n1\t1  1 1\r\n2 2\v1\f4\r\n0.5\xA0" "2.5 1 2 \r\n\r\n  \t\n\n";
    // With the discs in the opposite order the overlaps change hands: the top middle cell, in
    // reach of the discs of colours 2 and 4, turns from 2 to 4.
    const std::string reversed = "3\n3\n0.5 2.5 1 2\n2 2 1 4\n1 1 1 1";  // no final line feed
    const std::string workedPage = spotpage().validOutput;
    const std::vector<std::string> sevenRows(5451, "7");

    // Widths wrap to 32 bits: 4294967299 is 2^32 + 3 and counts as 3, while 2147483648 becomes
    // -2147483648, which leaves the rows empty but still present. A disc includes its edge: in
    // CentreOutsideTheRaster the bottom right cell centre (3.5, 0.5) lies 1.5 and 2 away from (5,
    // 2.5), exactly the radius 2.5, and is painted 3.
    return {
        // spotpage: the whole page, prologue to trailer.
        {"WorkedExample", &spotpage(), worked, workedPage},
        {"WorkedExampleWithCrLfAndWhitespace", &spotpage(), workedMessy, workedPage},
        {"LaterBlobsPaintOver", &spotpage(), reversed,
         expectedPage("133.33333333333334", 3, 3, expectedBody({"244", "114", "117"}))},
        {"NoBlobs", &spotpage(), "2\n1\n", expectedPage("200.0", 2, 1, expectedBody({"77"}))},
        {"NegativeHeightHasNoRows", &spotpage(), "3\n-2\n1 1 1 1\n", expectedPage("-325.0", 3, -2, {})},
        {"NegativeHeightTwoByMinusFive", &spotpage(), "2\n-5\n", expectedPage("-130.0", 2, -5, {})},
        {"WrappedWidthGivesEmptyRows", &spotpage(), "2147483648\n2\n0 0 5 1\n",
         expectedPage("-1.862645149230957e-7", -2147483648LL, 2, {"down", "down"})},
        {"EqualQuotients", &spotpage(), "40\n65\n", expectedPage("10.0", 40, 65, expectedBody(std::vector<std::string>(65, std::string(40, '7'))))},
        {"SizeInExponentForm", &spotpage(), "4001\n1\n",
         expectedPage("9.997500624843789e-2", 4001, 1, expectedBody({std::string(4001, '7')}))},
        {"SizeDividedExactly", &spotpage(), "1\n5451\n", expectedPage("0.1192441753806641", 1, 5451, expectedBody(sevenRows))},
        {"HeightInParenthesesAndHex", &spotpage(), "2\n( 0x2 )\n1 1 0.5 6\n",
         expectedPage("200.0", 2, 2, expectedBody({"77", "77"}))},

        // spotgrid: the bitmap text.
        {"WorkedExample", &spotgrid(), worked, "3\n3\n224\n244\n117\n"},
        {"WorkedExampleWithCrLfAndWhitespace", &spotgrid(), workedMessy, "3\n3\n224\n244\n117\n"},
        {"LaterBlobsPaintOver", &spotgrid(), reversed, "3\n3\n244\n114\n117\n"},
        {"NoBlobs", &spotgrid(), "2\n1\n", "2\n1\n77\n"},
        {"NegativeHeightHasOnlyHeaderLines", &spotgrid(), "3\n-2\n1 1 1 1\n", "3\n-2\n"},
        {"NegativeHeightWithSpaceAfterSign", &spotgrid(), "1\n- 3\n", "1\n-3\n"},
        {"WrappedWidthGivesEmptyRows", &spotgrid(), "2147483648\n2\n", "-2147483648\n2\n\n\n"},
        {"WidthWrapsToThree", &spotgrid(), "4294967299\n2\n", "3\n2\n777\n777\n"},
        {"HeaderValuesNotTheirText", &spotgrid(), "007\n2e0\n", "7\n2\n7777777\n7777777\n"},
        {"ZeroRadiusAtBottomLeftCentre", &spotgrid(), "2\n2\n0.5 0.5 0 1\n", "2\n2\n77\n17\n"},
        {"ZeroRadiusOffCentre", &spotgrid(), "2\n2\n1 1 0 1\n0.5 1 0.0 2\n", "2\n2\n77\n77\n"},
        {"YGrowsUpwards", &spotgrid(), "2\n3\n1.5 2.5 0.5 4\n", "2\n3\n74\n77\n77\n"},
        {"CentreOutsideTheRaster", &spotgrid(), "4\n2\n-1.5 -0.5 2.5 5\n5 2.5 2.5 3\n", "4\n2\n7773\n5773\n"},
        {"HugeRadiusCoversEverything", &spotgrid(),
         "3\n2\n-1000 -1000 1" + std::string(200, '0') + " 6\n", "3\n2\n666\n666\n"},

        // gridpage: the page of the bitmap's own cells.
        {"WorkedExample", &gridpage(), "3\n3\n224\n244\n117\n", workedPage},
        {"WorkedTwoByTwo", &gridpage(), "2\n2\n01\n73\n", expectedPage("200.0", 2, 2, expectedBody({"01", "73"}))},
        {"CrLfHexHeightAndTrailingBlankLines", &gridpage(), " 2 \r\n\t0x2\r\n01\r\n73  \r\n\r\n\t\n",
         expectedPage("200.0", 2, 2, expectedBody({"01", "73"}))},
        {"WrappedWidthAndNoFinalLineFeed", &gridpage(), "4294967298\n1\n01", expectedPage("200.0", 2, 1, expectedBody({"01"}))},
        {"OneCell", &gridpage(), "1\n1\n5\n", expectedPage("400.0", 1, 1, expectedBody({"5"}))},
        {"AllColoursInOneRow", &gridpage(), "8\n1\n01234567\n", expectedPage("50.0", 8, 1, expectedBody({"01234567"}))},
        {"TallColumn", &gridpage(), "1\n5451\n" + repeated("7", 5451),
         expectedPage("0.1192441753806641", 1, 5451, expectedBody(sevenRows))},
    };
}

class Conversions : public ::testing::TestWithParam<Conversion> {
protected:
    // googletest builds a new fixture for each test, so no output of an earlier case can be
    // mistaken for this one's.
    ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(Valid, Conversions, ::testing::ValuesIn(conversions()),
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                             // Labels such as WorkedExample recur across programs; the program
                             // name in front keeps the test names unique.
                             return info.param.program->name + "_" + info.param.label;
                         });

TEST_P(Conversions, WritesExactlyTheExpectedText) {
    const Conversion& c = GetParam();
    writeFile(dir.file("in"), c.input);
    const ProcessResult result = runIn(dir, *c.program, {"in", "out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    // Stops here if there is no output, since readFile would throw on the missing file.
    ASSERT_TRUE(exists(dir.file("out")));
    EXPECT_EQ(readFile(dir.file("out")), c.output);
    // The program must leave its input as it was.
    EXPECT_EQ(readFile(dir.file("in")), c.input);
}

// The page of the 2 x 2 bitmap with rows 01 and 73 is 32 lines and 832 characters long,
// which pins down the fixed prologue and trailer used by the table above.
TEST(ExpectedPage, TwoByTwoPageLength) {
    const std::string page = expectedPage("200.0", 2, 2, expectedBody({"01", "73"}));
    EXPECT_EQ(page.size(), 832u);
    // 26 fixed lines, 4 cells and 2 "down" lines make 32.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 32);
    EXPECT_EQ(expectedPrologue().size(), 655u);
}

// Room on the disk is set aside ahead of large outputs and given back at the end: each
// file of a multi-chunk run holds no more room than its length needs, and the pages made
// both ways stay equal.
TEST(OutputRoom, LargeOutputsHoldNoRoomBeyondTheirLength) {
    ScratchDir dir;
    writeFile(dir.file("map"), "3000\n700\n1500 350 400 2\n2900 10 300 5\n");
    struct Run {
        const Program* program;
        const char* input;
        const char* output;
    };
    // The order matters: gridpage reads the bitmap that spotgrid wrote one step earlier.
    for (const Run run : {Run{&spotpage(), "map", "page"}, Run{&spotgrid(), "map", "bitmap"},
                          Run{&gridpage(), "bitmap", "page-of-bitmap"}}) {
        SCOPED_TRACE(run.program->name);
        const ProcessResult result = runIn(dir, *run.program, {run.input, run.output});
        ASSERT_EQ(result.status, 0) << result.err;
        struct stat status {};
        ASSERT_EQ(::stat(dir.file(run.output).c_str(), &status), 0);
        EXPECT_GT(status.st_size, 2 << 20) << "large enough to be written in several chunks";
        // One block of slack for file systems that count a little more; what was set
        // aside ahead would be up to as much again as the length.
        const long long block = status.st_blksize;
        // st_blocks counts units of 512 bytes. The limit is the length rounded up to whole blocks
        // plus one more: with blocks of 4096, the bitmap's 2100709 bytes round up to 2101248 and
        // may occupy 2105344.
        EXPECT_LE(status.st_blocks * 512LL, (status.st_size + block - 1) / block * block + block);
    }
    // "3000\n" takes 5 bytes, "700\n" takes 4, and each of the 700 rows has 3000 digits and a line
    // feed.
    EXPECT_EQ(std::filesystem::file_size(dir.file("bitmap")), 5u + 4u + 700u * 3001u);
    // Compared inside EXPECT_TRUE so that a failure does not print pages of several megabytes.
    EXPECT_TRUE(readFile(dir.file("page")) == readFile(dir.file("page-of-bitmap")));
}

// A created output file gets the mode 0666 less the umask.
class OutputMode : public ::testing::TestWithParam<Program> {
protected:
    ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, OutputMode, ::testing::ValuesIn(allPrograms()),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

TEST_P(OutputMode, IsReadWriteLessTheUmask) {
    const Program& program = GetParam();
    writeFile(dir.file("in"), program.validInput);
    struct Case {
        mode_t mask;
        mode_t mode;
    };
    // The expected mode is 0666 with the mask's bits cleared: 027 removes group write and all
    // access for others, giving 0640.
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{0, 0666}, Case{027, 0640}}) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.mask);
        // A new name per mask, because the umask only acts when a file is created. to_string
        // writes decimal, so mask 022 gives "out18".
        const std::string out = "out" + std::to_string(c.mask);
        // The umask belongs to the whole process and is inherited by its children. It is put back
        // before the assertions, as a failing ASSERT returns at once and would leave it changed.
        const mode_t previous = ::umask(c.mask);
        const ProcessResult result = runIn(dir, program, {"in", out});
        ::umask(previous);
        ASSERT_EQ(result.status, 0) << result.err;
        struct stat status {};
        ASSERT_EQ(::stat(dir.file(out).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        // 07777 drops the file type and keeps the permission bits together with set-user-ID,
        // set-group-ID and sticky.
        EXPECT_EQ(status.st_mode & 07777, c.mode);
    }
}

}  // namespace
}  // namespace spot::testing
