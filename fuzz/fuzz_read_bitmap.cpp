// Feeds arbitrary bytes to the bitmap file reader through an in-memory file. The reader
// must raise the RunError that a plain second reading predicts, or return exactly the
// bitmap found there; that bitmap's text form must be the canonical file of the same
// content, and its page must be complete.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "ByteSink.hpp"
#include "ExpectedPage.hpp"
#include "PageRender.hpp"
#include "ReadBitmap.hpp"
#include "ReferenceReaders.hpp"
#include "RunError.hpp"

namespace {

// Ends the process with abort, because a libFuzzer target reports a finding by crashing; after a
// plain return the run would go on to the next input as if this one had passed.
[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_read_bitmap: %s %s\n", what, detail.c_str());
    std::abort();
}

// A file holding the bytes, closed when done.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("bitmap", 0)) {
        if (fd_ < 0) fail("memfd_create failed");
        // write may take fewer bytes than asked, so each round continues at done until everything
        // is stored. Empty input skips the loop and leaves an empty file.
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = ::write(fd_, data + done, size - done);
            if (wrote <= 0) fail("writing the in-memory file failed");
            done += static_cast<std::size_t>(wrote);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    // Opening this path gives the reader a file description of its own at offset 0, although the
    // writes left fd_ at the end. The path holds only while this object lives, since the
    // destructor closes fd_.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = spot::testing::referenceBitmap(text);
    const MemoryFile file(data, size);

    // Filled inside the try block and judged after it, where the bitmap itself no longer exists.
    std::vector<std::vector<spot::Cell>> rows;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string shown;
    std::string page;
    // A RunError from collecting, showing or rendering lands in the same handler as one from
    // reading, so it too has to match the predicted fault.
    try {
        const spot::Bitmap bitmap = spot::readBitmap(file.path());
        width = bitmap.width;
        height = bitmap.height;
        if (bitmap.bitmap.count() != height) fail("the row count differs from the height");
        rows = bitmap.bitmap.collect();
        spot::StringSink showSink;
        spot::show(bitmap, showSink.sink());
        shown = showSink.finishedText();
        spot::StringSink pageSink;
        spot::pageRender(/*outline=*/false, bitmap, pageSink.sink());
        page = pageSink.finishedText();
    } catch (const spot::RunError& fault) {
        const std::string problem = spot::testing::refusalProblem(expected, fault.message(), "bitmap");
        if (!problem.empty()) fail("refused wrongly:", problem);
        return 0;
    }
    // An ExpectedFault has to be ruled out first, or the std::get below would throw
    // bad_variant_access.
    if (std::holds_alternative<spot::testing::ExpectedFault>(expected))
        fail("accepted a bitmap that must fail with", std::get<spot::testing::ExpectedFault>(expected).message);
    const auto& want = std::get<spot::testing::ReferenceBitmap>(expected);

    if (width < 1 || height < 1) fail("a width or height below 1");
    // This agreement comes before the cell loop, which indexes want.rows with the bounds of the
    // rows that were read.
    if (width != want.width || height != want.height) fail("wrong width or height");
    if (rows.size() != static_cast<std::size_t>(height)) fail("the collected rows differ from the height");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != static_cast<std::size_t>(width)) fail("a row of the wrong length");
        // The cells hold numbers and the reference holds characters: the digit '5' less '0' gives
        // 5, the value its cell must have.
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] != want.rows[r][c] - '0') fail("a cell differs from its digit");
    }
    if (shown != spot::testing::referenceBitmapText(width, height, want.rows))
        fail("the text form is not the canonical file");
    if (const auto problem = spot::testing::pageTextProblem(page, width, height, want.rows); !problem.empty())
        fail("the page is wrong:", problem);
    return 0;
}
