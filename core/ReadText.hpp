#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The reading steps that both readers share: reading the whole input, preparing its
// lines and reading the width and height lines.

namespace spot {

// Whitespace is exactly tab, line feed, vertical tab, form feed, carriage return, space
// and 0xA0; every byte is one character and no locale is consulted.
constexpr bool isWhitespace(char c) {
    const auto code = static_cast<unsigned char>(c);
    return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0xA0;
}
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlankLine(std::string_view line);
std::string_view trim(std::string_view line);

// The whole content of the named file. A name that cannot be opened for reading, a
// directory included, raises the RunError "<openLead><name>\"". A read that fails after
// the open, or a file too large for a text, raises FileFailure with the step "reading".
std::string readInputText(const std::string& name, std::string_view openLead);

// The lines of a text split at line feeds, without the blank lines at its end, each
// trimmed when it is taken: a view into the text, which must outlive it.
class PreparedLines {
public:
    PreparedLines() = default;
    PreparedLines(std::string_view region, std::uint64_t firstNumber) : region_(region), firstNumber_(firstNumber) {}

    bool empty() const { return region_.empty(); }
    std::uint64_t count() const;
    // Line number (in the file, from 1) of the first line.
    std::uint64_t firstNumber() const { return firstNumber_; }
    // The first line, trimmed; the lines must not be empty.
    std::string_view front() const { return trim(region_.substr(0, region_.find('\n'))); }
    // All lines but the first.
    PreparedLines rest() const;
    // The text of the lines, untrimmed, line feeds between them.
    std::string_view region() const { return region_; }

    // Calls f(line) for every line, trimmed, in order.
    template <class F>
    void forEach(F&& f) const {
        std::string_view left = region_;
        while (!left.empty()) {
            const std::size_t end = left.find('\n');
            f(trim(left.substr(0, end)));
            if (end == std::string_view::npos) break;
            left.remove_prefix(end + 1);
        }
    }

private:
    std::string_view region_;  // from the first line to the end of the last non-blank one
    std::uint64_t firstNumber_ = 1;
};

PreparedLines prepareLines(std::string_view text);

// The designed messages of one kind of file's header lines.
struct HeaderMessages {
    std::string_view widthLine;
    std::string_view widthZero;
    std::string_view heightZero;
};

struct Header {
    std::int32_t width;
    std::int32_t height;
    PreparedLines body;  // the lines from the third on
};

// Reads the width line (digits only) and the height line (the integer form), both
// taken modulo 2^32 into the signed 32-bit range; neither may be 0.
Header readHeaderLines(const PreparedLines& lines, const HeaderMessages& messages);

// The value of a line in the integer form, modulo 2^32: parentheses around an optional
// "-" and one numeral (decimal, 0x hexadecimal, 0o octal, or decimal with a non-negative
// exponent), whitespace between tokens. Nothing when the line is not of that form.
std::optional<std::int32_t> readIntegerForm(std::string_view line);

}  // namespace spot
