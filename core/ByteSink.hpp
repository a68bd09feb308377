#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace spot {

// A large buffer that the text writers fill with whole lines; when it is full, or at
// finish(), its content goes to the flush function (a file writer, or a string in tests).
class ByteSink {
public:
    using Flush = std::function<void(std::string_view)>;
    static constexpr std::size_t defaultCapacity = std::size_t{1} << 20;
    // Room that reserve() can always grant.
    static constexpr std::size_t maxReserve = 4096;

    explicit ByteSink(Flush flush, std::size_t capacity = defaultCapacity);
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void append(std::string_view text) {
        if (text.size() <= room()) {
            std::memcpy(cursor_, text.data(), text.size());
            cursor_ += text.size();
        } else {
            appendLong(text);
        }
    }
    void append(char c) {
        if (room() == 0) drain();
        *cursor_++ = c;
    }

    // Free space at the cursor, at least min(wanted, maxReserve) bytes, draining first
    // when needed; write into it and hand the new end to commit().
    char* reserve(std::size_t wanted) {
        if (room() < wanted && room() < maxReserve) drain();
        return cursor_;
    }
    std::size_t room() const { return static_cast<std::size_t>(end_ - cursor_); }
    void commit(char* newCursor) { cursor_ = newCursor; }

    // The pattern written the given number of times. The pattern must not be empty and
    // must be at most maxReserve bytes long: each stretch holds a whole number of copies.
    void appendRepeated(std::string_view pattern, std::size_t times);

    // Hands what is buffered to the flush function.
    void finish() { drain(); }

private:
    void drain();
    void appendLong(std::string_view text);

    Flush flush_;
    std::unique_ptr<char[]> buffer_;
    char* cursor_;
    char* end_;
};

// Text ready to be written into a sink: everything its writing needs is made and
// allocated with it, so that writing it can only fail where the sink's output fails.
using PreparedText = std::function<void(ByteSink&)>;

// A sink that collects everything into a string: for tests and small texts.
class StringSink {
public:
    StringSink() : sink_([this](std::string_view chunk) { text_.append(chunk); }, 64) {}
    ByteSink& sink() { return sink_; }
    // Finishes the sink and gives everything written so far.
    const std::string& finishedText() {
        sink_.finish();
        return text_;
    }

private:
    std::string text_;
    ByteSink sink_;
};

// The line and its line feed.
inline void appendLine(ByteSink& out, std::string_view line) {
    out.append(line);
    out.append('\n');
}

}  // namespace spot
