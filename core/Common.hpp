#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace spot {

// The double of exactly the value of a 32-bit integer; every such integer is representable.
constexpr double i2f(std::int32_t value) { return static_cast<double>(value); }

// The pieces joined into one text.
inline std::string concat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    std::size_t size = 0;
    for (const auto piece : pieces) size += piece.size();
    text.reserve(size);
    for (const auto piece : pieces) text.append(piece);
    return text;
}

// Asks the system to back a large buffer with huge pages where it offers them: a big
// input or disc table then costs a few dozen page faults and TLB entries, not thousands.
void preferHugePages(const void* data, std::size_t bytes);

}  // namespace spot
