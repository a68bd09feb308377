#include "ReadBlobs.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Common.hpp"
#include "NumberText.hpp"
#include "RunError.hpp"

namespace spot {

namespace {

constexpr HeaderMessages blobsMapMessages{
    "ERROR: Error in the width line of the blobs map (line 1)",
    "ERROR: The width of a blobs map cannot be zero (line 1)",
    "ERROR: The height of a blobs map cannot be zero (line 2)",
};

// The four passes, in the order in which they are reported.
enum Pass { wordCount, colour, radius, position, passCount };

constexpr std::string_view passMessage[passCount] = {
    " does not contain four space separated values",
    " has an invalid colour (not within the range 0..7)",
    " has an invalid radius",
    " has an invalid position (x or y is not a signed decimal)",
};

std::optional<Pass> firstFailingPass(const std::optional<BlobWords>& words) {
    if (!words) return wordCount;
    if (!isColourWord((*words)[3])) return colour;
    if (!isUnsignedNumber((*words)[2])) return radius;
    if (!isSignedNumber((*words)[0]) || !isSignedNumber((*words)[1])) return position;
    return std::nullopt;
}

double decimalValue(std::string_view word) {
    const bool negative = !word.empty() && word.front() == '-';
    if (negative) word.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the doubles: a whole part other than zeros overflows, anything else
        // is too small for the smallest one.
        const std::string_view whole = word.substr(0, word.find('.'));
        const bool large = whole.find_first_not_of('0') != std::string_view::npos;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace

bool isUnsignedNumber(std::string_view word) {
    const std::size_t point = std::find_if_not(word.begin(), word.end(), isDigit) - word.begin();
    if (point == word.size()) return !word.empty();
    if (word[point] != '.' || point == 0 || point + 1 == word.size()) return false;
    return std::all_of(word.begin() + static_cast<std::ptrdiff_t>(point) + 1, word.end(), isDigit);
}

bool isSignedNumber(std::string_view word) {
    if (!word.empty() && word.front() == '-') word.remove_prefix(1);
    return isUnsignedNumber(word);
}

bool isColourWord(std::string_view word) { return word.size() == 1 && word[0] >= '0' && word[0] <= '7'; }

std::optional<BlobWords> splitBlobLine(std::string_view line) {
    BlobWords words;
    std::size_t count = 0;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && isWhitespace(line[at])) ++at;
        if (at == line.size()) break;
        const std::size_t start = at;
        while (at < line.size() && !isWhitespace(line[at])) ++at;
        if (count == words.size()) return std::nullopt;
        words[count++] = line.substr(start, at - start);
    }
    if (count != words.size()) return std::nullopt;
    return words;
}

Blob toBlob(const BlobWords& words) {
    return {decimalValue(words[0]), decimalValue(words[1]), decimalValue(words[2]), words[3][0] - '0'};
}

std::vector<Blob> checkBlobLines(const PreparedLines& blobLines) {
    // One walk over the lines does the work of the four passes: each line is split once,
    // the first failing line of every pass is kept, and the lowest failing pass reports.
    // Lines that pass all four are converted at once, so the words are never stored.
    constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t firstFailure[passCount] = {none, none, none, none};
    bool anyFailure = false;
    std::vector<Blob> blobs;
    // A blob line takes at least eight bytes ("0 0 0 0" and its line feed): reserving by
    // that bound keeps a file of blank lines from asking for far more than its size.
    blobs.reserve(std::min<std::uint64_t>(blobLines.count(), blobLines.region().size() / 8 + 1));
    std::uint64_t blob = 0;
    blobLines.forEach([&](std::string_view line) {
        ++blob;
        const auto words = splitBlobLine(line);
        if (const auto failed = firstFailingPass(words)) {
            firstFailure[*failed] = std::min(firstFailure[*failed], blob);
            anyFailure = true;
        } else if (!anyFailure) {
            blobs.push_back(toBlob(*words));
        }
    });
    for (int pass = 0; pass < passCount; ++pass) {
        const std::uint64_t failing = firstFailure[pass];
        if (failing == none) continue;
        const std::uint64_t line = failing + blobLines.firstNumber() - 1;
        throw RunError(concat({"ERROR: Blob ", decimalText(static_cast<std::int64_t>(failing)), passMessage[pass],
                               " (line ", decimalText(static_cast<std::int64_t>(line)), ")"}));
    }
    return blobs;
}

Blobs parseContent(const PreparedLines& lines) {
    const Header header = readHeaderLines(lines, blobsMapMessages);
    return {header.width, header.height, checkBlobLines(header.body)};
}

Blobs readBlobs(const std::string& fileName) {
    const std::string text = readInputText(fileName, "ERROR: Cannot open blobs file \"");
    return parseContent(prepareLines(text));
}

}  // namespace spot
