/*
 * Loads an input file into one string, views it as lines and parses the width and height that lead
 * it. Text flows from readInputText through prepareLines to readHeaderLines, which hands back both
 * numbers and the lines after them. PreparedLines and the trimmed lines are views into that
 * string, so the caller keeps it alive while they are in use. Failures to open and malformed
 * headers raise RunError, while failures during reading raise FileFailure.
 */
#include "ReadText.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Common.hpp"
#include "FileFailure.hpp"
#include "RunError.hpp"

namespace spot {

bool isBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), isWhitespace); }

std::string_view trim(std::string_view line) {
    while (!line.empty() && isWhitespace(line.front())) line.remove_prefix(1);
    while (!line.empty() && isWhitespace(line.back())) line.remove_suffix(1);
    return line;
}

namespace {

// Owns the descriptor, so it is closed on a normal return and on a throw alike. Copying is deleted
// because two owners would close the same descriptor twice.
class InputFile {
public:
    explicit InputFile(int fd) : fd_(fd) {}
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Reads to the end of the file into one buffer sized from the file's length and grown
// only when the file turns out longer. A failure of the reading raises FileFailure: a
// text cut short would be checked and converted as if it were whole.
std::string readAll(int fd, std::size_t expected, const std::string& name) {
    std::string text;
    // Keeps expected + 1 below from exceeding what a string can hold.
    if (expected >= text.max_size()) throw FileFailure(name, readingStep, EFBIG);
    // The spare byte lets the end be seen without growing: a file of 10000 bytes gets a buffer of
    // 10001, the first read can fill 10000, and the next returns 0. With no spare byte the full
    // buffer would be doubled first.
    const std::size_t size = std::max<std::size_t>(expected + 1, 4096);
    text.reserve(size);
    // Comes between reserve and resize because resize writes zeros over the buffer and so touches
    // its pages; the reserve ensures that resize does not move it.
    preferHugePages(text.data(), size);
    text.resize(size);
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (used == text.max_size()) throw FileFailure(name, readingStep, EFBIG);
            // Doubles the buffer, capped at max_size so that the sum cannot overflow.
            text.resize(text.size() + std::min(text.size(), text.max_size() - text.size()));
        }
        const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
        if (got > 0) {
            used += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            // An interrupted read (EINTR) has taken nothing and is simply tried again.
            throw FileFailure(name, readingStep, errno);
        }
    }
    text.resize(used);
    return text;
}

}  // namespace

std::string readInputText(const std::string& name, std::string_view openLead) {
    const auto openFailure = [&] { return RunError(concat({openLead, name, "\""})); };
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw openFailure();
    const InputFile file(fd);
    struct stat status {};
    // Opening a directory read-only succeeds, so it has to be turned away here to get the same
    // message as a name that cannot be opened.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) throw openFailure();
    // The length of a pipe or device says nothing about its content; 0 makes readAll start at 4096
    // bytes and grow as needed.
    const bool sized = S_ISREG(status.st_mode) && status.st_size > 0;
    return readAll(fd, sized ? static_cast<std::size_t>(status.st_size) : 0, name);
}

std::uint64_t PreparedLines::count() const {
    if (region_.empty()) return 0;
    // memchr jumps from line feed to line feed far faster than a byte-wise count.
    std::uint64_t lines = 1;
    const char* end = region_.data() + region_.size();
    // The step past each line feed may land on end, where memchr searches zero bytes and returns
    // null, ending the loop.
    for (const char* at = region_.data(); (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr; ++at)
        ++lines;
    return lines;
}

PreparedLines PreparedLines::rest() const {
    const std::size_t end = region_.find('\n');
    if (end == std::string_view::npos) return PreparedLines({}, firstNumber_ + 1);
    return PreparedLines(region_.substr(end + 1), firstNumber_ + 1);
}

PreparedLines prepareLines(std::string_view text) {
    // The last non-blank line holds the text's last character that is not whitespace.
    std::size_t last = text.size();
    while (last > 0 && isWhitespace(text[last - 1])) --last;
    if (last == 0) return PreparedLines({}, 1);
    // Searching from last keeps trailing whitespace on the final line, which trim removes later:
    // "3\n4 \n\n" gives the region "3\n4 ". Without a closing line feed, find returns npos and min
    // selects the text's size.
    const std::size_t end = std::min(text.find('\n', last), text.size());
    return PreparedLines(text.substr(0, end), 1);
}

namespace {

constexpr std::string_view noHeightLine = "ERROR: The file ends before its height line (line 2)";
constexpr std::string_view heightNotInteger = "ERROR: The height line is not an integer (line 2)";

// Digits only, modulo 2^32; nothing when the line is empty or holds anything else.
std::optional<std::uint32_t> readDigits(std::string_view line) {
    if (line.empty() || !std::all_of(line.begin(), line.end(), isDigit)) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : line) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

// Consumes the line from the front: each helper removes what it accepts from rest_, so the order
// of calls is the grammar. A reader therefore serves for one read.
class IntegerFormReader {
public:
    explicit IntegerFormReader(std::string_view line) : rest_(line) {}

    std::optional<std::uint32_t> read() {
        skipSpace();
        std::size_t opened = 0;
        while (take('(')) {
            ++opened;
            skipSpace();
        }
        // The sign is looked for only after the opening parentheses, so "(-5)" is accepted, while
        // "-(5)" fails because numeral meets a parenthesis.
        const bool negative = take('-');
        skipSpace();
        const auto value = numeral();
        if (!value) return std::nullopt;
        skipSpace();
        for (; opened > 0; --opened) {
            if (!take(')')) return std::nullopt;
            skipSpace();
        }
        // Leftover text rejects lines such as "12 3" or "5)".
        if (!rest_.empty()) return std::nullopt;
        return negative ? 0u - *value : *value;
    }

private:
    bool take(char c) {
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }
    void skipSpace() {
        while (!rest_.empty() && isWhitespace(rest_.front())) rest_.remove_prefix(1);
    }

    // Takes the longest run of digits of the given base, accumulated modulo 2^32.
    std::size_t digits(unsigned base, std::uint32_t& value) {
        std::size_t taken = 0;
        while (taken < rest_.size()) {
            const int digit = digitValueIn(rest_[taken], base);
            if (digit < 0) break;
            value = value * base + static_cast<std::uint32_t>(digit);
            ++taken;
        }
        rest_.remove_prefix(taken);
        return taken;
    }
    static int digitValueIn(char c, unsigned base) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        return digit >= 0 && static_cast<unsigned>(digit) < base ? digit : -1;
    }

    // Demands a digit of the base after the prefix, so the callers need not check the count from
    // digits. For "0x" alone nothing is removed: numeral reads the decimal 0, and the remaining
    // "x" makes read fail.
    bool prefixed(char lower, char upper, unsigned base) {
        if (rest_.size() < 3 || rest_[0] != '0' || (rest_[1] != lower && rest_[1] != upper) ||
            digitValueIn(rest_[2], base) < 0)
            return false;
        rest_.remove_prefix(2);
        return true;
    }

    std::optional<std::uint32_t> numeral() {
        std::uint32_t value = 0;
        if (prefixed('x', 'X', 16)) {
            digits(16, value);
            return value;
        }
        if (prefixed('o', 'O', 8)) {
            digits(8, value);
            return value;
        }
        // Hexadecimal has already returned by here, so the "e" in "0x1e3" is a digit, whereas
        // "1e3" is 1 multiplied by ten three times. An "e" without an exponent rejects the line.
        if (digits(10, value) == 0) return std::nullopt;
        if (take('e') || take('E')) {
            const auto exponent = exponentValue();
            if (!exponent) return std::nullopt;
            for (unsigned i = 0; i < *exponent; ++i) value *= 10;
        }
        return value;
    }

    // The exponent's value, saturated at 32: 10^32 is a multiple of 2^32, so any larger
    // exponent gives 0 as well. Nothing for a missing or negative exponent.
    std::optional<unsigned> exponentValue() {
        const bool negative = take('-');
        if (!negative) take('+');
        unsigned exponent = 0;
        std::size_t taken = 0;
        // Capping at each digit prevents overflow and never brings a large exponent back down: for
        // "40" the value goes 4, then min(40, 32) = 32. It also stays nonzero, so "1e-40" is
        // refused while "1e-0" passes.
        for (; taken < rest_.size() && isDigit(rest_[taken]); ++taken)
            exponent = std::min(exponent * 10 + static_cast<unsigned>(rest_[taken] - '0'), 32u);
        rest_.remove_prefix(taken);
        if (taken == 0 || (negative && exponent != 0)) return std::nullopt;
        return exponent;
    }

    std::string_view rest_;
};

}  // namespace

std::optional<std::int32_t> readIntegerForm(std::string_view line) {
    const auto value = IntegerFormReader(line).read();
    if (!value) return std::nullopt;
    // Values from 2^31 up become negative: "4294967295" gives -1, and "-5", held as 4294967291,
    // gives -5.
    return static_cast<std::int32_t>(*value);
}

Header readHeaderLines(const PreparedLines& lines, const HeaderMessages& messages) {
    // Checked before the width is parsed, so a one-line file reports the missing height even if
    // its width is malformed. It also guarantees that both front() calls below have a line to
    // take.
    if (lines.empty() || lines.rest().empty()) throw RunError(std::string(noHeightLine));
    const auto width = readDigits(lines.front());
    if (!width) throw RunError(std::string(messages.widthLine));
    // Tests the wrapped value, so "4294967296" counts as zero too.
    if (*width == 0) throw RunError(std::string(messages.widthZero));
    const PreparedLines afterWidth = lines.rest();
    const auto height = readIntegerForm(afterWidth.front());
    if (!height) throw RunError(std::string(heightNotInteger));
    if (*height == 0) throw RunError(std::string(messages.heightZero));
    // Either dimension can be negative after wrapping, and the body is empty when nothing follows
    // the height line.
    return {static_cast<std::int32_t>(*width), *height, afterWidth.rest()};
}

}  // namespace spot
