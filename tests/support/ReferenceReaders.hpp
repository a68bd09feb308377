#pragma once

// A second, deliberately plain reading of both file formats: what a blobs map or a
// bitmap file means, or which fault it must be reported with. The fuzz targets and the
// program-level mutation tests hold the real readers and programs against it, so it is
// written from the format rules alone and shares no code with the readers.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Blobs.hpp"

namespace spot::testing {

inline bool isFormatSpace(char c) {
    switch (static_cast<unsigned char>(c)) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: return true;
        default: return false;
    }
}

inline bool isFormatDigit(char c) { return c >= '0' && c <= '9'; }

// The lines of a text, split at line feeds, without the blank lines at the end, each
// without its leading and trailing whitespace.
inline std::vector<std::string_view> referenceLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto blank = [](std::string_view line) {
        for (const char c : line)
            if (!isFormatSpace(c)) return false;
        return true;
    };
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    for (auto& line : lines) {
        std::size_t first = 0;
        std::size_t last = line.size();
        while (first < last && isFormatSpace(line[first])) ++first;
        while (last > first && isFormatSpace(line[last - 1])) --last;
        line = line.substr(first, last - first);
    }
    return lines;
}

// How a reader must end: with a designed message, with a position fault of a blob
// (whose middle piece the format leaves open), or with a fault that has no designed text.
struct ExpectedFault {
    enum Kind { designed, position, undesigned };
    Kind kind;
    std::string message;        // designed: the whole message; position: "ERROR: Blob <n> "
    std::string positionTail;   // position: " (line <n+2>)"

    // Whether a reader's message is the one expected.
    bool matches(std::string_view got) const {
        switch (kind) {
            case designed: return got == message;
            case undesigned: return got.substr(0, 7) == "ERROR: ";
            case position: {
                if (got.size() < message.size() + positionTail.size()) return false;
                if (got.substr(0, message.size()) != message) return false;
                if (got.substr(got.size() - positionTail.size()) != positionTail) return false;
                // The position piece is its own, not one of the other three.
                const std::string_view piece =
                    got.substr(message.size() - 1, got.size() - message.size() + 1 - positionTail.size());
                return piece != " does not contain four space separated values" &&
                       piece != " has an invalid colour (not within the range 0..7)" &&
                       piece != " has an invalid radius";
            }
        }
        return false;
    }
};

inline ExpectedFault designedFault(std::string message) { return {ExpectedFault::designed, std::move(message), {}}; }

// What is wrong with a reader's refusal of an input with this message, when the plain
// reading gave expected; empty when it is the refusal expected. kind names the input.
template <class Content>
std::string refusalProblem(const std::variant<Content, ExpectedFault>& expected, const std::string& message,
                           std::string_view kind) {
    if (!message.starts_with("ERROR: ")) return "a message without the ERROR: lead: " + message;
    const auto* fault = std::get_if<ExpectedFault>(&expected);
    if (fault == nullptr) return "rejected a valid " + std::string(kind) + " with " + message;
    if (!fault->matches(message)) return "wrong message: " + message + " expected: " + fault->message;
    return {};
}

// Digits only, taken modulo 2^32.
inline bool referenceWidth(std::string_view line, std::uint32_t& value) {
    if (line.empty()) return false;
    value = 0;
    for (const char c : line) {
        if (!isFormatDigit(c)) return false;
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return true;
}

// The integer form of the height line: balanced parentheses around an optional "-" and
// one numeral (decimal, 0x hexadecimal, 0o octal, decimal with a non-negative exponent),
// whitespace allowed between the tokens; the value modulo 2^32.
inline bool referenceIntegerForm(std::string_view line, std::uint32_t& value) {
    // Tokens: "(", ")", "-" where a token may begin, and numerals: maximal runs of
    // anything else up to whitespace or a parenthesis.
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        if (isFormatSpace(line[at])) {
            ++at;
        } else if (line[at] == '(' || line[at] == ')' || line[at] == '-') {
            tokens.push_back(line.substr(at, 1));
            ++at;
        } else {
            const std::size_t start = at;
            while (at < line.size() && !isFormatSpace(line[at]) && line[at] != '(' && line[at] != ')') ++at;
            tokens.push_back(line.substr(start, at - start));
        }
    }
    std::size_t opened = 0;
    std::size_t i = 0;
    while (i < tokens.size() && tokens[i] == "(") ++opened, ++i;
    bool negative = false;
    if (i < tokens.size() && tokens[i] == "-") negative = true, ++i;
    if (i >= tokens.size()) return false;
    const std::string_view numeral = tokens[i++];
    for (std::size_t closed = 0; closed < opened; ++closed, ++i)
        if (i >= tokens.size() || tokens[i] != ")") return false;
    if (i != tokens.size()) return false;

    auto digitIn = [](char c, unsigned base) -> int {
        int d = 99;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        return d < static_cast<int>(base) ? d : -1;
    };
    auto runOf = [&](std::string_view digits, unsigned base, std::uint32_t& out) {
        if (digits.empty()) return false;
        out = 0;
        for (const char c : digits) {
            const int d = digitIn(c, base);
            if (d < 0) return false;
            out = out * base + static_cast<std::uint32_t>(d);
        }
        return true;
    };
    std::uint32_t magnitude = 0;
    const bool prefixed = numeral.size() >= 2 && numeral[0] == '0';
    if (prefixed && (numeral[1] == 'x' || numeral[1] == 'X')) {
        if (!runOf(numeral.substr(2), 16, magnitude)) return false;
    } else if (prefixed && (numeral[1] == 'o' || numeral[1] == 'O')) {
        if (!runOf(numeral.substr(2), 8, magnitude)) return false;
    } else {
        const std::size_t e = numeral.find_first_of("eE");
        if (!runOf(numeral.substr(0, e), 10, magnitude)) return false;
        if (e != std::string_view::npos) {
            std::string_view exponent = numeral.substr(e + 1);
            bool minus = false;
            if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
                minus = exponent[0] == '-';
                exponent.remove_prefix(1);
            }
            if (exponent.empty()) return false;
            unsigned power = 0;  // saturates: 10^32 is a multiple of 2^32
            for (const char c : exponent) {
                if (!isFormatDigit(c)) return false;
                power = power * 10 + static_cast<unsigned>(c - '0');
                if (power > 40) power = 40;
            }
            if (minus && power != 0) return false;
            for (unsigned p = 0; p < power; ++p) magnitude *= 10u;
        }
    }
    value = negative ? 0u - magnitude : magnitude;
    return true;
}

struct ReferenceHeader {
    std::int32_t width;
    std::int32_t height;
};

// The width and height lines, or the fault they must give.
inline std::variant<ReferenceHeader, ExpectedFault> referenceHeader(const std::vector<std::string_view>& lines,
                                                                    std::string_view kind) {
    const std::string k(kind);
    if (lines.size() < 2) return ExpectedFault{ExpectedFault::undesigned, {}, {}};
    std::uint32_t width = 0;
    if (!referenceWidth(lines[0], width)) return designedFault("ERROR: Error in the width line of the " + k + " (line 1)");
    if (width == 0) return designedFault("ERROR: The width of a " + k + " cannot be zero (line 1)");
    std::uint32_t height = 0;
    if (!referenceIntegerForm(lines[1], height)) return ExpectedFault{ExpectedFault::undesigned, {}, {}};
    if (height == 0) return designedFault("ERROR: The height of a " + k + " cannot be zero (line 2)");
    return ReferenceHeader{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

inline bool referenceUnsigned(std::string_view word) {
    const std::size_t point = word.find('.');
    const std::string_view whole = word.substr(0, point);
    auto digits = [](std::string_view s) {
        if (s.empty()) return false;
        for (const char c : s)
            if (!isFormatDigit(c)) return false;
        return true;
    };
    if (!digits(whole)) return false;
    return point == std::string_view::npos || digits(word.substr(point + 1));
}

inline bool referenceSigned(std::string_view word) {
    return referenceUnsigned(!word.empty() && word[0] == '-' ? word.substr(1) : word);
}

// The double nearest to a checked decimal word; strtod rounds correctly.
inline double referenceDecimal(std::string_view word) { return std::strtod(std::string(word).c_str(), nullptr); }

// A blobs map's content, or the fault it must give.
inline std::variant<Blobs, ExpectedFault> referenceBlobs(std::string_view text) {
    const auto lines = referenceLines(text);
    const auto header = referenceHeader(lines, "blobs map");
    if (const auto* fault = std::get_if<ExpectedFault>(&header)) return *fault;
    const auto [width, height] = std::get<ReferenceHeader>(header);

    std::vector<std::vector<std::string_view>> words;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        std::vector<std::string_view> lineWords;
        std::size_t at = 0;
        while (at < line.size()) {
            if (isFormatSpace(line[at])) {
                ++at;
                continue;
            }
            const std::size_t start = at;
            while (at < line.size() && !isFormatSpace(line[at])) ++at;
            lineWords.push_back(line.substr(start, at - start));
        }
        words.push_back(std::move(lineWords));
    }
    auto blobFault = [](std::size_t n, std::string_view piece) {
        return designedFault("ERROR: Blob " + std::to_string(n) + std::string(piece) + " (line " +
                             std::to_string(n + 2) + ")");
    };
    for (std::size_t n = 1; n <= words.size(); ++n)
        if (words[n - 1].size() != 4) return blobFault(n, " does not contain four space separated values");
    for (std::size_t n = 1; n <= words.size(); ++n) {
        const std::string_view colour = words[n - 1][3];
        if (colour.size() != 1 || colour[0] < '0' || colour[0] > '7')
            return blobFault(n, " has an invalid colour (not within the range 0..7)");
    }
    for (std::size_t n = 1; n <= words.size(); ++n)
        if (!referenceUnsigned(words[n - 1][2])) return blobFault(n, " has an invalid radius");
    for (std::size_t n = 1; n <= words.size(); ++n)
        if (!referenceSigned(words[n - 1][0]) || !referenceSigned(words[n - 1][1]))
            return ExpectedFault{ExpectedFault::position, "ERROR: Blob " + std::to_string(n) + " ",
                                 " (line " + std::to_string(n + 2) + ")"};

    Blobs map{width, height, {}};
    for (const auto& w : words)
        map.blobs.push_back({referenceDecimal(w[0]), referenceDecimal(w[1]), referenceDecimal(w[2]), w[3][0] - '0'});
    return map;
}

// A bitmap file's content (the rows as their digit characters), or the fault it must give.
struct ReferenceBitmap {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::string> rows;
};

inline std::variant<ReferenceBitmap, ExpectedFault> referenceBitmap(std::string_view text) {
    const auto lines = referenceLines(text);
    const auto header = referenceHeader(lines, "bitmap");
    if (const auto* fault = std::get_if<ExpectedFault>(&header)) return *fault;
    const auto [width, height] = std::get<ReferenceHeader>(header);
    const auto rowCount = static_cast<std::int64_t>(lines.size()) - 2;
    if (rowCount > height) return designedFault("ERROR: Too many lines in file (more than the specified height)");
    if (rowCount < height) return designedFault("ERROR: Not enough lines in file (less than the specified height)");
    for (std::size_t r = 2; r < lines.size(); ++r) {
        const auto length = static_cast<std::int64_t>(lines[r].size());
        if (length != width)
            return designedFault("ERROR: Row " + std::to_string(r - 1) + " has " + std::to_string(length) +
                                 " pixels, not the expected width " + std::to_string(width) + " (line " +
                                 std::to_string(r + 1) + ")");
    }
    for (std::size_t r = 2; r < lines.size(); ++r)
        for (std::size_t x = 0; x < lines[r].size(); ++x)
            if (lines[r][x] < '0' || lines[r][x] > '7')
                return designedFault("ERROR: Pixel at position (" + std::to_string(x + 1) + ", " +
                                     std::to_string(r - 1) + ") does not lie within the range 0..7 (line " +
                                     std::to_string(r + 1) + ")");
    ReferenceBitmap bitmap{width, height, {}};
    for (std::size_t r = 2; r < lines.size(); ++r) bitmap.rows.emplace_back(lines[r]);
    return bitmap;
}

// The bitmap text form of rows given as digit characters.
inline std::string referenceBitmapText(std::int32_t width, std::int32_t height, const std::vector<std::string>& rows) {
    std::string text = std::to_string(width) + "\n" + std::to_string(height) + "\n";
    for (const auto& row : rows) text += row + "\n";
    return text;
}

}  // namespace spot::testing
