#pragma once

// Byte strings in a printable form, for failure messages and traces.

#include <cstddef>
#include <string>
#include <string_view>

namespace spot::testing {

// The bytes in quotes as C-like escapes; past the first `shown` bytes, only the length.
inline std::string visible(std::string_view bytes, std::size_t shown = 60) {
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < shown; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') text += "\\n";
        else if (c == '\t') text += "\\t";
        else if (c == '\r') text += "\\r";
        else if (c == '"' || c == '\\') text += {'\\', static_cast<char>(c)};
        else if (c < 0x20 || c >= 0x7F) {
            constexpr char hex[] = "0123456789ABCDEF";
            text += {'\\', 'x', hex[c >> 4], hex[c & 15]};
        } else {
            text += static_cast<char>(c);
        }
    }
    text += "\"";
    if (bytes.size() > shown) text += " (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

}  // namespace spot::testing
