#pragma once

// Helpers of the reader tests: the capture of the RunError that a reader raises and the
// check of its message. Input files and printable byte strings come from tests/support.

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "PrintableBytes.hpp"
#include "RunError.hpp"
#include "ScratchDir.hpp"

namespace spot::testing {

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
