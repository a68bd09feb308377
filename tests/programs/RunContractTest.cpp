// The run contract under faults of the system rather than of the input: a read that
// fails, a file-size limit, too little memory, an input too large to hold, and a write
// that makes no progress. Each run ends with status 0 and the whole output, or with
// status 1, one record, and the output path as it was for every fault found before
// writing starts.

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ProgramHarness.hpp"
#include "RunFrame.hpp"

namespace spot::testing {
namespace {

constexpr std::string_view precious = "an earlier file that must survive\n";

std::string programLabel(const ::testing::TestParamInfo<Program>& info) { return info.param.name; }

// Each suite below runs once for every program, in a scratch directory of its own.
class EachProgram : public ::testing::TestWithParam<Program> {
protected:
    ScratchDir dir;
};

std::string readingFailure(const Program& program, std::string_view path, std::string_view kind,
                           std::string_view description) {
    return program.name + ": " + std::string(path) + ": reading: " + std::string(kind) + " (" +
           std::string(description) + ")\n";
}

// Runs the program on "in" twice, first with no output file, then with an existing one,
// and checks that it ends with exactly the record and leaves the output path as it was.
void expectFaultLeavesOutput(const ScratchDir& dir, const Program& program, const std::string& input,
                             const std::string& record, const ProcessOptions& options = {}) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing output" : "no output file");
        if (existing) {
            writeFile(dir.file("out"), precious);
        } else {
            std::filesystem::remove(dir.file("out"));
        }
        const std::set<std::string> before = dir.entries();
        const ProcessResult result = runIn(dir, program, {input, "out"}, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, record);
        EXPECT_EQ(dir.entries(), before);
        if (existing) {
            EXPECT_EQ(readFile(dir.file("out")), precious);
        }
    }
}

// ---------------------------------------------------------------------------------------
// A read that fails after the open ends the run: a text cut short must not pass as whole.

using ReadFailures = EachProgram;
INSTANTIATE_TEST_SUITE_P(AllPrograms, ReadFailures, ::testing::ValuesIn(allPrograms()), programLabel);

// Reading this process's own memory from offset 0 fails at once with EIO on Linux.
TEST_P(ReadFailures, InputThatFailsAtOnce) {
    const Program& program = GetParam();
    expectFaultLeavesOutput(dir, program, "/proc/self/mem",
                            readingFailure(program, "/proc/self/mem", "an input/output error", "Input/output error"));
}

// A valid input whose reading fails after a number of bytes: at once, inside the first
// line, at a line boundary, one byte before the end, and where the end would be seen.
TEST_P(ReadFailures, InputThatFailsPartWay) {
    const Program& program = GetParam();
    const std::string& input = program.validInput;
    writeFile(dir.file("in"), input);
    const std::size_t lineEnd = input.find('\n', input.find('\n') + 1) + 1;
    for (const std::size_t after : {std::size_t{0}, std::size_t{1}, lineEnd, input.size() - 1, input.size()}) {
        SCOPED_TRACE(::testing::Message() << "read fails after " << after << " bytes");
        expectFaultLeavesOutput(dir, program, "in",
                                readingFailure(program, "in", "an input/output error", "Input/output error"),
                                withFaults({"SPOT_FAULT_READ_AFTER=" + std::to_string(after)}));
    }
}

// An interrupted read is retried, and the library itself changes nothing when no fault is
// asked for.
TEST_P(ReadFailures, InterruptedReadsAreRetried) {
    const Program& program = GetParam();
    writeFile(dir.file("in"), program.validInput);
    for (const std::string& setting : {std::string("SPOT_FAULT_READ_EINTR=3"), std::string("SPOT_NO_FAULT=1")}) {
        SCOPED_TRACE(setting);
        const ProcessResult result = runIn(dir, program, {"in", "out"}, withFaults({setting}));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(dir.file("out")), program.validOutput);
    }
}

// ---------------------------------------------------------------------------------------
// A write that takes nothing and reports no error is a failure, not a reason to retry for
// ever.

using StalledWrites = EachProgram;
INSTANTIATE_TEST_SUITE_P(AllPrograms, StalledWrites, ::testing::ValuesIn(allPrograms()), programLabel);

TEST_P(StalledWrites, EndTheRunWithAnOutputFailure) {
    const Program& program = GetParam();
    writeFile(dir.file("in"), program.validInput);
    for (const std::size_t after : {std::size_t{0}, program.validOutput.size() / 2}) {
        SCOPED_TRACE(::testing::Message() << "writes stall after " << after << " bytes");
        const ProcessResult result =
            runIn(dir, program, {"in", "out"}, withFaults({"SPOT_FAULT_WRITE_STALL=" + std::to_string(after)}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.signal, 0) << "a signal here means the run did not end by itself";
        EXPECT_EQ(result.err, program.name + ": out: writing: an input/output error (Input/output error)\n");
        EXPECT_EQ(readFile(dir.file("out")), program.validOutput.substr(0, after));
    }
}

// ---------------------------------------------------------------------------------------
// The file-size limit: room set aside ahead of the writes never reaches past it.

TEST(RoomToSetAside, NeverPassesTheFileSizeLimit) {
    constexpr std::uintmax_t mib = std::uintmax_t{1} << 20;
    constexpr std::uintmax_t none = std::numeric_limits<std::uintmax_t>::max();
    struct Case {
        std::uintmax_t end;
        std::uintmax_t limit;
        std::uintmax_t room;
    };
    const std::vector<Case> cases = {
        {1000, none, 2000},             // as much again
        {64 * mib, none, 128 * mib},    // up to 64 MiB more
        {100 * mib, none, 164 * mib},   // and no more than that
        {none - 10, none, none},        // no wrap-around at the top
        {6954, 7168, 7168},             // the limit bounds it
        {1000, 1500, 1500},
        {1000, 2000, 2000},             // exactly at the limit
        {1000, 2001, 2000},
        {7168, 7168, 7168},             // a file that fills the limit
        {8000, 7168, 7168},             // past it: the write itself must fail
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "end " << c.end << ", limit " << c.limit);
        EXPECT_EQ(roomToSetAside(c.end, c.limit), c.room);
        EXPECT_LE(roomToSetAside(c.end, c.limit), c.limit);
    }
}

// A directory on tmpfs, where a request for room counts against the file-size limit:
// /dev/shm where it is one, else a small tmpfs mounted for the test when the suite may.
class TmpfsDir {
public:
    TmpfsDir() {
        struct statfs status {};
        if (::statfs("/dev/shm", &status) == 0 && status.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0) {
            dir_.emplace("spot-tmpfs", "/dev/shm");
        } else if (::geteuid() == 0) {
            dir_.emplace();
            mounted_ = ::mount("tmpfs", dir_->path().c_str(), "tmpfs", 0, "size=64m") == 0;
            if (!mounted_) dir_.reset();
        }
    }
    ~TmpfsDir() {
        if (mounted_) ::umount(dir_->path().c_str());
    }
    TmpfsDir(const TmpfsDir&) = delete;
    TmpfsDir& operator=(const TmpfsDir&) = delete;

    const ScratchDir* dir() const { return dir_ ? &*dir_ : nullptr; }

private:
    std::optional<ScratchDir> dir_;
    bool mounted_ = false;
};

using FileSizeLimit = EachProgram;
INSTANTIATE_TEST_SUITE_P(AllPrograms, FileSizeLimit, ::testing::ValuesIn(allPrograms()), programLabel);

// An output that just fits the limit is written whole, on tmpfs and on the disk the tests
// use; one byte less and the run ends by SIGXFSZ, its default action, keeping what fitted.
TEST_P(FileSizeLimit, OutputThatFitsIsWrittenWhole) {
    const Program& program = GetParam();
    const TmpfsDir tmpfs;
    std::vector<const ScratchDir*> places = {&dir};
    if (tmpfs.dir() != nullptr) places.push_back(tmpfs.dir());
    writeFile(dir.file("map"), readFile(examplesDir() + "/rainbow.blobs"));
    ASSERT_EQ(runIn(dir, spotgrid(), {"map", "bitmap"}).status, 0);
    const std::string input = readFile(dir.file(program.input == Input::BlobsMap ? "map" : "bitmap"));
    writeFile(dir.file("in"), input);
    const ProcessResult free = runIn(dir, program, {"in", "whole"});
    ASSERT_EQ(free.status, 0) << free.err;
    const std::string whole = readFile(dir.file("whole"));

    for (const ScratchDir* place : places) {
        SCOPED_TRACE(place->path());
        writeFile(place->file("in"), input);
        ProcessOptions fits;
        fits.fileSizeLimit = static_cast<long>(whole.size());
        const ProcessResult result = runIn(*place, program, {"in", "out"}, fits);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(readFile(place->file("out")) == whole);

        ProcessOptions oneShort = fits;
        oneShort.fileSizeLimit -= 1;
        const ProcessResult cut = runIn(*place, program, {"in", "cut"}, oneShort);
        EXPECT_EQ(cut.signal, SIGXFSZ);
        EXPECT_TRUE(readFile(place->file("cut")) == whole.substr(0, whole.size() - 1));
    }
    if (tmpfs.dir() == nullptr) GTEST_SKIP() << "no tmpfs here: checked on the test disk only";
}

// ---------------------------------------------------------------------------------------
// Too little memory: everything the writing needs is allocated before the output is
// created or truncated.

// A map of a few thousand discs, and the bitmap spotgrid makes of it.
std::string manyDiscs() {
    std::string map = "400\n300\n";
    std::uint32_t seed = 12345;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 3000; ++i) {
        map += std::to_string(next() % 420) + "." + std::to_string(next() % 10) + " " + std::to_string(next() % 320) +
               " " + std::to_string(next() % 25) + ".5 " + std::to_string(next() % 8) + "\n";
    }
    return map;
}

using MemoryLimits = EachProgram;
INSTANTIATE_TEST_SUITE_P(AllPrograms, MemoryLimits, ::testing::ValuesIn(allPrograms()), programLabel);

// Whether the program starts at all under the limit: below a floor the loader itself
// cannot map the C library, before any code of the program runs.
bool startsUnder(const ScratchDir& dir, const Program& program, const ProcessOptions& options) {
    const ProcessResult usage = runIn(dir, program, {}, options);
    return usage.status == 1 && usage.err.starts_with(program.name + ": user error (");
}

// From the lowest limit at which the program starts, upward in steps of 128 KiB until it
// succeeds several times running: at every limit, the whole output, or the one record of
// running out of memory with the earlier output intact.
TEST_P(MemoryLimits, EveryLimitEndsWithTheWholeOutputOrTheOldOne) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit here";
#endif
    const Program& program = GetParam();
    const std::string map = manyDiscs();
    writeFile(dir.file("map"), map);
    ASSERT_EQ(runIn(dir, spotgrid(), {"map", "bitmap"}).status, 0);
    const std::string input = program.input == Input::BlobsMap ? "map" : "bitmap";
    ASSERT_EQ(runIn(dir, program, {input, "expected"}).status, 0);
    const std::string expected = readFile(dir.file("expected"));

    constexpr long step = 128 << 10;
    int ranOut = 0;
    int succeededInARow = 0;
    for (long limit = 2 << 20; limit < (256L << 20) && succeededInARow < 4; limit += step) {
        ProcessOptions options;
        options.memoryLimit = limit;
        if (!startsUnder(dir, program, options)) continue;
        SCOPED_TRACE(::testing::Message() << "limit " << limit / 1024 << " KiB");
        writeFile(dir.file("out"), precious);
        const ProcessResult result = runIn(dir, program, {input, "out"}, options);
        if (result.status == 0) {
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(readFile(dir.file("out")) == expected) << "not the whole output";
            ++succeededInARow;
            continue;
        }
        succeededInARow = 0;
        ++ranOut;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.err, program.name + ": out of memory\n");
        EXPECT_EQ(readFile(dir.file("out")), precious);
    }
    EXPECT_GT(ranOut, 0) << "no limit was tight enough to run out of memory";
    EXPECT_EQ(succeededInARow, 4) << "no limit was loose enough to succeed";
}

// ---------------------------------------------------------------------------------------
// An input larger than a text can hold: its own record, not an abort.

using HugeInput = EachProgram;
INSTANTIATE_TEST_SUITE_P(AllPrograms, HugeInput, ::testing::ValuesIn(allPrograms()), programLabel);

TEST_P(HugeInput, LargerThanATextCanHold) {
    const Program& program = GetParam();
    const TmpfsDir tmpfs;
    if (tmpfs.dir() == nullptr) GTEST_SKIP() << "needs tmpfs, whose files may be 2^63 - 1 bytes long";
    const ScratchDir& dir = *tmpfs.dir();
    // A sparse file: it takes no room at all.
    writeFile(dir.file("huge"), "");
    std::filesystem::resize_file(dir.file("huge"), std::numeric_limits<std::int64_t>::max());
    expectFaultLeavesOutput(dir, program, "huge",
                            readingFailure(program, "huge", "the file is too large", "File too large"));
}

}  // namespace
}  // namespace spot::testing
