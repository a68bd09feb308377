#pragma once

#include <string>
#include <string_view>

namespace spot {

// A failure of the platform on a file that the run reads or writes, as opposed to a
// fault of its content: reading the input, or creating, writing or closing the output.
class FileFailure {
public:
    FileFailure(std::string path, std::string_view step, int error) : path(std::move(path)), step(step), error(error) {}
    // What went wrong, in a few words: "the device is full", "permission denied", ...
    // The record is "<path>: <step>: <kind> (<system's description>)".
    std::string_view kind() const;

    std::string path;
    std::string_view step;
    int error;
};

// The steps that name where a file failed.
inline constexpr std::string_view readingStep = "reading";
inline constexpr std::string_view openingStep = "opening the file for writing";
inline constexpr std::string_view writingStep = "writing";
inline constexpr std::string_view closingStep = "closing";

}  // namespace spot
