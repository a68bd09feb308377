#pragma once

#include <stdexcept>
#include <string>

namespace spot {

// The fault that every designed check raises. Its message begins with "ERROR: " and may
// contain line feeds; the run frame turns it into the one record of a failed run.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& message) : std::runtime_error(message) {}
    const char* message() const noexcept { return what(); }
};

}  // namespace spot
