// The bitmap text form and the byte sink that every writer fills.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.hpp"
#include "ByteSink.hpp"

namespace spot::testing {
namespace {

// Builds the Bitmap straight from its parts, with no check that the rows fit the width and height,
// so tests can pass fields that contradict the rows.
std::string shown(std::int32_t width, std::int32_t height, std::vector<std::vector<Cell>> rows) {
    StringSink out;
    show(Bitmap{width, height, Rows::of(std::move(rows))}, out.sink());
    return out.finishedText();
}

TEST(Show, WritesTheFieldsThenOneDigitLinePerRow) {
    EXPECT_EQ(shown(2, 1, {{7, 7}}), "2\n1\n77\n");
    const std::string worked = shown(3, 3, {{2, 2, 4}, {2, 4, 4}, {1, 1, 7}});
    EXPECT_EQ(worked, "3\n3\n224\n244\n117\n");
    // Two header lines of 2 bytes each, then three rows of 3 digits and a newline: 2 + 2 + 3 * 4 =
    // 16.
    EXPECT_EQ(worked.size(), 16u);
    EXPECT_EQ(shown(8, 1, {{0, 1, 2, 3, 4, 5, 6, 7}}), "8\n1\n01234567\n");
}

TEST(Show, HeaderLinesCarryTheFieldsWhateverTheRows) {
    EXPECT_EQ(shown(3, -2, {}), "3\n-2\n");
    EXPECT_EQ(shown(-5, 2, {{}, {}}), "-5\n2\n\n\n");
    // The smallest value is spelt as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(shown(-2147483647 - 1, -2147483647 - 1, {}), "-2147483648\n-2147483648\n");
    EXPECT_EQ(shown(2147483647, 1, {{}}), "2147483647\n1\n\n");
    // Rows of their own lengths, not the width's.
    EXPECT_EQ(shown(2, 5, {{1, 2, 3}, {}, {4}}), "2\n5\n123\n\n4\n");
}

TEST(Show, RowsLongerThanTheBufferAndThan65536CellsAreWrittenWhole) {
    std::vector<Cell> wide(200003);
    // i * 7 alone would repeat every 8 cells; the i / 13 term shifts the sequence and stretches
    // the period to 104, so misplaced pieces are more likely to show.
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<Cell>((i * 7 + i / 13) % 8);
    std::string line;
    for (const Cell v : wide) line += static_cast<char>('0' + v);
    const std::string expected = "200003\n3\n" + line + "\n5\n" + line + "\n";
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{5000}, std::size_t{65536}, ByteSink::defaultCapacity}) {
        std::string text;
        ByteSink sink([&](std::string_view chunk) { text.append(chunk); }, capacity);
        show(Bitmap{200003, 3, Rows::of({wide, {5}, wide})}, sink);
        sink.finish();
        ASSERT_EQ(text.size(), expected.size()) << "capacity " << capacity;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, some 400,000
        // characters each.
        EXPECT_TRUE(text == expected) << "capacity " << capacity;
    }
}

// Collects what a sink flushes, and how.
struct Recorder {
    std::string text;
    std::vector<std::size_t> chunks;
    // The callback captures this, so the Recorder must stay in place and outlive the sink; the
    // tests declare it first for that reason.
    ByteSink::Flush flush() {
        return [this](std::string_view chunk) {
            text.append(chunk);
            chunks.push_back(chunk.size());
        };
    }
};

std::string pattern(std::size_t length) {
    std::string text(length, ' ');
    // Neighbours are 5 letters apart (31 % 26), and i / 26 moves each block of 26 on by one: index
    // 0 gives 'a', index 26 gives 'b'. A block lost or swapped therefore changes the text.
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 31 + i / 26) % 26);
    return text;
}

TEST(ByteSink, AppendsBeyondTheCapacityArriveInOrder) {
    const std::string big = pattern(3 * ByteSink::maxReserve + 123);
    {
        Recorder r;
        ByteSink sink(r.flush(), 1);
        sink.append("x");
        sink.append(big);  // longer than the whole buffer, in one call
        sink.append('y');
        sink.finish();
        EXPECT_EQ(r.text, "x" + big + "y");
        EXPECT_GT(r.chunks.size(), 2u);
    }
    {
        Recorder r;
        ByteSink sink(r.flush(), 1);
        std::string expected;
        // Piece lengths run 1, 2, up to 37 and then start again at 1. i advances by the old n
        // before n changes, and a tail too short for the next piece is left out of both texts.
        for (std::size_t i = 0, n = 1; i + n <= big.size(); i += n, n = n % 37 + 1) {
            const std::string_view piece = std::string_view(big).substr(i, n);
            sink.append(piece);
            expected.append(piece);
            sink.append('|');
            expected.push_back('|');
        }
        sink.finish();
        EXPECT_EQ(r.text, expected);
    }
}

TEST(ByteSink, FinishHandsOverOnlyWhatIsNew) {
    Recorder r;
    ByteSink sink(r.flush());
    sink.append("abc");
    EXPECT_TRUE(r.text.empty()) << "a large buffer holds small texts";
    sink.finish();
    // With nothing appended since the first finish, this one must not repeat "abc", and the sink
    // must still accept text afterwards.
    sink.finish();
    sink.append("de");
    sink.finish();
    EXPECT_EQ(r.text, "abcde");
}

TEST(ByteSink, ReserveGrantsTheRoomItPromises) {
    Recorder r;
    ByteSink sink(r.flush(), 1);
    std::string expected;
    for (std::size_t round = 0; round < 50; ++round) {
        const std::size_t wanted = (round * 997) % (2 * ByteSink::maxReserve);
        char* at = sink.reserve(wanted);
        // A request above maxReserve is only promised maxReserve, so the test fills no more than
        // that. The first round asks for 0 bytes.
        const std::size_t granted = std::min(wanted, ByteSink::maxReserve);
        ASSERT_GE(sink.room(), granted);
        const std::string piece = pattern(granted);
        piece.copy(at, granted);
        // commit takes the pointer just past the last byte written, not a length.
        sink.commit(at + granted);
        expected += piece;
    }
    sink.finish();
    EXPECT_EQ(r.text, expected);
}

TEST(ByteSink, RepeatedPatternsArriveWholeAndInOrder) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{5}, std::size_t{6}, std::size_t{4095}, ByteSink::maxReserve}) {
        const std::string unit = pattern(size);
        for (const std::size_t times : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}, std::size_t{20000}}) {
            // Skips texts above 4 MiB: 4095 bytes 1000 times is 4,095,000 and runs, while 20000
            // times is almost 82 million and does not.
            if (size * times > (std::size_t{1} << 22)) continue;
            Recorder r;
            ByteSink sink(r.flush(), 1);
            sink.append("<");
            // The brackets on either side expose bytes lost or added at the ends of the run; with
            // times 0 the result must be exactly "<>".
            sink.appendRepeated(unit, times);
            sink.append(">");
            sink.finish();
            std::string expected = "<";
            for (std::size_t i = 0; i < times; ++i) expected += unit;
            expected += ">";
            ASSERT_EQ(r.text.size(), expected.size()) << "size " << size << " times " << times;
            EXPECT_TRUE(r.text == expected) << "size " << size << " times " << times;
        }
    }
}

}  // namespace
}  // namespace spot::testing
