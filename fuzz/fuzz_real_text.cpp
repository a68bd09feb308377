// Takes eight bytes as a double and checks the text of it exactly: it reads back as the
// same double, has the right notation, and carries the shortest digits strictly inside
// the rounding interval, the nearest of that length, an exact tie going to the larger.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "NumberText.hpp"
#include "RealTextCheck.hpp"

// The check must itself reject texts that are wrong in the ways it looks for; a check
// that passes everything would make every run look clean.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const double tie = 400.0 / 134217728.0;  // exactly halfway between two 17-digit strings
    const struct {
        double value;
        const char* text;
    } wrong[] = {
        {tie, "2.9802322387695312e-6"},        // the tie broken downwards
        {tie, "2.98023223876953125e-6"},       // exact, but longer than needed
        {200.0, "200"},                        // no point
        {200.0, "2.0e2"},                      // exponent notation inside [0.1, 10^7)
        {200.0, "200.00"},                     // a trailing zero
        {0.05, "0.05"},                        // plain notation below 0.1
        {0.05, "5.0e-02"},                     // a leading zero in the exponent
        {1e7, "10000000.0"},                   // plain notation at 10^7
        {1e7, "1.0e+7"},                       // a plus sign
        {400.0 / 3.0, "133.3333333333333"},    // another double
        {400.0 / 3.0, "133.33333333333335"},   // inside, but not the nearest of its length
        {-130.0, "130.0"},                     // the sign lost
        {0.1, "0.10000000000000001"},          // inside, but not the shortest
    };
    for (const auto& [value, text] : wrong)
        if (spot::testing::realTextProblem(value, text).empty()) {
            std::fprintf(stderr, "fuzz_real_text: the check accepts the wrong text %s\n", text);
            std::abort();
        }
    for (const auto& [value, text] : {std::pair{tie, "2.9802322387695313e-6"}, std::pair{400.0 / 4001.0, "9.997500624843789e-2"},
                                      std::pair{-650.0, "-650.0"}, std::pair{0.1, "0.1"}})
        if (!spot::testing::realTextProblem(value, text).empty()) {
            std::fprintf(stderr, "fuzz_real_text: the check rejects the right text %s\n", text);
            std::abort();
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    if (!std::isfinite(value)) return 0;
    const std::string text = spot::realText(value);
    if (const auto problem = spot::testing::realTextProblem(value, text); !problem.empty()) {
        std::fprintf(stderr, "fuzz_real_text: %a written as \"%s\": %s\n", value, text.c_str(), problem.c_str());
        std::abort();
    }
    return 0;
}
