/*
 * Buffers text and hands it to the flush function in large chunks. The slow paths live here: text
 * longer than the free room is split across drains, and repeated patterns are built inside the
 * buffer.
 */
#include "ByteSink.hpp"

#include <algorithm>
#include <cassert>

namespace spot {

ByteSink::ByteSink(Flush flush, std::size_t capacity)
    : flush_(std::move(flush)) {
    // Keeps the promise of reserve() for small capacities: asking for 64 still gives 4096 bytes.
    const std::size_t size = std::max(capacity, maxReserve);
    buffer_ = std::make_unique<char[]>(size);
    cursor_ = buffer_.get();
    end_ = buffer_.get() + size;
}

void ByteSink::drain() {
    const std::size_t used = static_cast<std::size_t>(cursor_ - buffer_.get());
    // Reset first: should the flush throw, the sink stays consistent.
    cursor_ = buffer_.get();
    if (used > 0) flush_(std::string_view(buffer_.get(), used));
}

void ByteSink::appendLong(std::string_view text) {
    while (!text.empty()) {
        if (room() == 0) drain();
        const std::size_t part = std::min(room(), text.size());
        std::memcpy(cursor_, text.data(), part);
        cursor_ += part;
        text.remove_prefix(part);
    }
}

void ByteSink::appendRepeated(std::string_view pattern, std::size_t times) {
    const std::size_t size = pattern.size();
    assert(size > 0 && size <= maxReserve);
    while (times > 0) {
        char* at = reserve(maxReserve);
        // At least one copy fits, since the pattern is no longer than the reserved room.
        const std::size_t count = std::min(times, room() / size);
        const std::size_t total = count * size;
        // Copy the pattern once, then double what is there until the stretch is full.
        std::memcpy(at, pattern.data(), size);
        // Source and target never overlap: 3 bytes grow to 6, 12, then 15 for five copies.
        for (std::size_t filled = size; filled < total; filled *= 2) std::memcpy(at + filled, at, std::min(filled, total - filled));
        commit(at + total);
        times -= count;
    }
}

}  // namespace spot
