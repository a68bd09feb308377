#pragma once

// Helpers of the reader tests: temporary input files, printable forms of byte strings
// for failure traces, and the capture of the RunError that a reader raises.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "Common.hpp"

namespace spot::testing {

// A fresh directory for one test's files, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "reader_tests.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    // Writes the bytes exactly as given and returns the file's path.
    std::string write(const std::string& name, std::string_view content) const {
        const std::string file = path_ + "/" + name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + file);
        return file;
    }

private:
    std::string path_;
};

// The bytes as C-like escapes, shortened when long, for SCOPED_TRACE.
inline std::string visible(std::string_view bytes) {
    constexpr std::size_t shown = 60;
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

// The message of the RunError that f raises; nothing when it returns normally. Any
// other exception escapes and fails the test.
template <class F>
std::optional<std::string> runErrorOf(F&& f) {
    try {
        f();
    } catch (const RunError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

// Marks an expected fault that carries no fixed wording: the fewer-than-two-lines fault
// and the height line that is not an integer.
inline constexpr std::string_view undesigned = "<fault without a designed message>";

// Checks a message against the expected one; for the two undesigned faults, that it is
// a message that names line 2 and is none of the designed messages of the reader.
inline void expectMessage(const std::optional<std::string>& actual, std::string_view expected,
                          std::initializer_list<std::string_view> designed) {
    ASSERT_TRUE(actual.has_value()) << "expected the fault " << expected << ", but the input was accepted";
    if (expected != undesigned) {
        EXPECT_EQ(*actual, expected);
        return;
    }
    EXPECT_TRUE(actual->starts_with("ERROR: ")) << *actual;
    EXPECT_NE(actual->find("line 2"), std::string::npos) << *actual;
    for (const auto message : designed) EXPECT_NE(*actual, message);
}

}  // namespace spot::testing
