// The frame every run of the three programs shares: the argument count, the one record
// of a failed run and its exit status, and the rule that a failed run leaves the output
// path as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ProgramHarness.hpp"

namespace spot::testing {
namespace {

// Starts the real programs through runIn inside a scratch directory and judges a run from outside,
// by its status, its output streams and the files left behind. The RunFrame and OutputFaults
// fixtures are repeated over allPrograms(), while InputFaults runs over a table from inputFaults()
// that pairs a program with one bad input. A test first lays down its files, then runs the
// program, then compares. That order matters where directory entries are compared, since the
// expected set has to include the test's own files.
constexpr std::string_view precious = "an earlier file that must survive\n";

// The name is passed apart from the program because the two can differ: the record starts with the
// name the process was started under, while program.usage stays the same.
std::string usageRecord(const Program& program, std::string_view name) {
    return userError(name, "ERROR: Incorrect number of parameters given.\n" + program.usage);
}

// GoogleTest appends this to the test name, so program names must be unique and hold only letters,
// digits and underscores.
std::string programLabel(const ::testing::TestParamInfo<Program>& info) { return info.param.name; }

// GoogleTest builds a new fixture object for each test and parameter, so programs never see each
// other's files. Loops inside one test do share the directory, and leftovers of one pass are
// visible to the next.
class RunFrame : public ::testing::TestWithParam<Program> {
protected:
    ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, RunFrame, ::testing::ValuesIn(allPrograms()), programLabel);

// None, one, three and four arguments: the two-line usage record, and no file is made or
// touched, not even the ones the arguments name.
TEST_P(RunFrame, WrongArgumentCountGivesUsageAndTouchesNothing) {
    const Program& program = GetParam();
    writeFile(dir.file("input"), program.validInput);
    writeFile(dir.file("existing"), precious);
    // Two arguments, the right count, are left out. In the longer lists the first two names would
    // make a valid run, so a program that merely ignored the extra ones would overwrite "existing"
    // or create "absent", and the checks below would show it.
    const std::vector<std::vector<std::string>> argumentLists = {
        {},
        {"existing"},
        {"input", "existing", "absent"},
        {"input", "absent", "existing", "absent2"},
    };
    for (const auto& arguments : argumentLists) {
        SCOPED_TRACE(::testing::Message() << arguments.size() << " arguments");
        const ProcessResult result = runIn(dir, program, arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, usageRecord(program, program.name));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readFile(dir.file("existing")), precious);
        EXPECT_EQ(readFile(dir.file("input")), program.validInput);
        // Comparing the whole set, rather than looking for "absent" alone, also catches a stray
        // file under a name nobody expected.
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"existing", "input"}));
    }
}

// The started name, less its directories, leads every record; the usage text itself
// always names the program by its own name.
TEST_P(RunFrame, RecordsBeginWithTheStartedNameLessItsDirectories) {
    const Program& program = GetParam();
    writeFile(dir.file("bad"), "3x\n2\n");
    writeFile(dir.file("good"), program.validInput);
    std::filesystem::create_directory(dir.file("adir"));
    struct Case {
        std::string argv0;
        std::string shown;
    };
    // Both slash and backslash separate directories, and what follows the last of either is kept.
    // For example, "C:\tools/v1.2\spotgrid.v1.2" is shown as "spotgrid.v1.2": dots neither end the
    // name nor get stripped as a suffix.
    const std::vector<Case> cases = {
        {"/some/dir/" + program.name + ".exe", program.name + ".exe"},
        {"..\\bin\\" + program.name + ".bin", program.name + ".bin"},
        {"mixed\\dirs/and\\more/" + program.name, program.name},
        {"C:\\tools/v1.2\\" + program.name + ".v1.2", program.name + ".v1.2"},
        {program.name + ".sh", program.name + ".sh"},
        {"renamed", "renamed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv0);
        ProcessOptions options;
        options.argv0 = c.argv0;

        // Three runs under each name reach three different stages, the argument count, the input
        // and the output, so that no stage builds its record from another name.
        const ProcessResult usage = runIn(dir, program, {"good"}, options);
        EXPECT_EQ(usage.status, 1);
        EXPECT_EQ(usage.err, usageRecord(program, c.shown));

        const ProcessResult fault = runIn(dir, program, {"bad", "out"}, options);
        EXPECT_EQ(fault.status, 1);
        // The expected text stops at "of the " because the next word depends on the input format,
        // "blobs map" or "bitmap".
        EXPECT_TRUE(fault.err.starts_with(c.shown + ": user error (ERROR: Error in the width line of the "))
            << fault.err;

        // The input is valid here, so the run gets as far as the output, where a directory cannot
        // be opened for writing.
        const ProcessResult output = runIn(dir, program, {"good", "adir"}, options);
        EXPECT_EQ(output.status, 1);
        EXPECT_TRUE(isOutputFailure(output.err, c.shown, "adir")) << output.err;
    }
    // One check after the loop is enough: a file created by any of the "bad" runs would still be
    // there.
    EXPECT_FALSE(exists(dir.file("out")));
}

// The programs have no options: an argument that begins with "-" is a file name.
TEST_P(RunFrame, ArgumentsBeginningWithADashAreFileNames) {
    const Program& program = GetParam();
    writeFile(dir.file("-x.in"), program.validInput);
    // A lone "-" often stands for standard output and "--" for the end of options. Here each must
    // become a file of that name, with standard output left empty.
    for (const std::string output : {"-y.out", "-", "--", "--help"}) {
        SCOPED_TRACE(output);
        const ProcessResult result = runIn(dir, program, {"-x.in", output});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "");
        // An assertion that stops the test, since reading the content makes no sense when the file
        // is absent.
        ASSERT_TRUE(exists(dir.file(output)));
        EXPECT_EQ(readFile(dir.file(output)), program.validOutput);
    }
    const std::string kind = program.input == Input::BlobsMap ? "blobs file" : "bitmap file";
    const ProcessResult missing = runIn(dir, program, {"--version", "-o"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, userError(program.name, "ERROR: Cannot open " + kind + " \"--version\""));
    EXPECT_FALSE(exists(dir.file("-o")));
}

// Input and output may be one file: the input is read in full before the output is
// created, so a valid input is replaced by the result and an invalid one stays.
TEST_P(RunFrame, SamePathForInputAndOutput) {
    const Program& program = GetParam();
    writeFile(dir.file("both"), program.validInput);
    const ProcessResult good = runIn(dir, program, {"both", "both"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(readFile(dir.file("both")), program.validOutput);

    // The first run has replaced the input with its result, so the file must be written again. The
    // fault sits in the last line on purpose: a program that wrote while still reading would have
    // damaged the file before finding it.
    const std::string invalid = program.validInput + "9 9 9 9 9\n";  // a bad last line
    writeFile(dir.file("both"), invalid);
    const ProcessResult bad = runIn(dir, program, {"both", "both"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(isOneLine(bad.err)) << bad.err;
    EXPECT_EQ(readFile(dir.file("both")), invalid);
}

// An output file that exists is truncated: nothing of a longer earlier content stays.
TEST_P(RunFrame, ExistingOutputIsTruncated) {
    const Program& program = GetParam();
    writeFile(dir.file("in"), program.validInput);
    // The old content must be longer than the result for this to prove anything. If the file were
    // only overwritten from its start, the remaining z's would make the comparison fail.
    writeFile(dir.file("out"), std::string(20000, 'z'));
    const ProcessResult result = runIn(dir, program, {"in", "out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(dir.file("out")), program.validOutput);
}

// ---------------------------------------------------------------------------------------
// Faults of the input: one record, status 1, and the output path untouched.

struct InputFault {
    // Forms part of the test name, so it must be unique within a program and hold only letters,
    // digits and underscores.
    std::string label;
    // Not owned. The program it points to has to outlive the test run, because the table is built
    // when the suite is set up and read later by the tests.
    const Program* program;
    std::string inputName;
    std::optional<std::string> content;  // nothing: no such file; "/": a directory
    std::optional<std::string> message;  // nothing: a fault without a designed message
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of InputFault.
void PrintTo(const InputFault& fault, std::ostream* out) { *out << fault.program->name << " " << fault.label; }

std::vector<InputFault> inputFaults() {
    std::vector<InputFault> faults;
    for (const Program* program : {&spotpage(), &spotgrid(), &gridpage()}) {
        const bool blobs = program->input == Input::BlobsMap;
        const std::string kind = blobs ? "blobs file" : "bitmap file";
        const std::string format = blobs ? "blobs map" : "bitmap";
        const auto add = [&](std::string label, std::string name, std::optional<std::string> content,
                             std::optional<std::string> message) {
            faults.push_back({std::move(label), program, std::move(name), std::move(content), std::move(message)});
        };
        add("Missing", "missing.in", std::nullopt, "ERROR: Cannot open " + kind + " \"missing.in\"");
        add("MissingWithDirectories", "./no/such/dir/in.txt", std::nullopt,
            "ERROR: Cannot open " + kind + " \"./no/such/dir/in.txt\"");
        // Quotes inside the name appear in the record as they are, without escaping.
        add("MissingOddName", "a \"quoted\" name", std::nullopt,
            "ERROR: Cannot open " + kind + " \"a \"quoted\" name\"");
        add("Directory", "adir", "/", "ERROR: Cannot open " + kind + " \"adir\"");
        add("Empty", "in", "", std::nullopt);
        add("OneLine", "in", "3\n", std::nullopt);
        add("HeightTwo", "in", "3\ntwo\n", std::nullopt);
        add("BlankHeightLine", "in", "3\n\n012\n", std::nullopt);
        add("BadWidthLine", "in", "3x\n2\n012\n765\n", "ERROR: Error in the width line of the " + format + " (line 1)");
        add("ZeroWidth", "in", "0\ntwo\n", "ERROR: The width of a " + format + " cannot be zero (line 1)");
        // "0x0" has to be taken as a number equal to zero, and not rejected as malformed, for this
        // message to appear.
        add("ZeroHeight", "in", "3\n0x0\n012\n", "ERROR: The height of a " + format + " cannot be zero (line 2)");
        if (blobs) {
            add("ThreeWords", "in", "3\n3\n1 1 1 1\n1 1 1\n", "ERROR: Blob 2 does not contain four space separated values (line 4)");
            // Colour is the last of the four values, and 8 is the first number above the range.
            add("BadColour", "in", "3\n3\n1 1 1 8\n", "ERROR: Blob 1 has an invalid colour (not within the range 0..7) (line 3)");
            // Line ends are mixed, "\n" and then "\r\n". The carriage return must neither spoil a
            // value nor change the line count.
            add("BadRadius", "in", "3\n3\r\n1 1 1 1\r\n1 1 -1 1\r\n", "ERROR: Blob 2 has an invalid radius (line 4)");
        } else {
            add("NotEnoughRows", "in", "3\n2\n012\n", "ERROR: Not enough lines in file (less than the specified height)");
            // No rows follow, but zero rows are already more than -1, hence "too many" and not
            // "not enough".
            add("NegativeHeight", "in", "3\n-1\n", "ERROR: Too many lines in file (more than the specified height)");
            add("ShortRow", "in", "3\n2\n012\n76\n", "ERROR: Row 2 has 2 pixels, not the expected width 3 (line 4)");
            // Positions count from 1: in "7a5", the second row, the letter is the second pixel.
            add("BadPixel", "in", "3\r\n2\r\n012\r\n7a5\r\n",
                "ERROR: Pixel at position (2, 2) does not lie within the range 0..7 (line 4)");
        }
    }
    return faults;
}

class InputFaults : public ::testing::TestWithParam<InputFault> {
protected:
    ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, InputFaults, ::testing::ValuesIn(inputFaults()),
                         [](const ::testing::TestParamInfo<InputFault>& info) {
                             return info.param.program->name + "_" + info.param.label;
                         });

TEST_P(InputFaults, OneRecordStatusOneAndOutputUntouched) {
    const InputFault& fault = GetParam();
    const Program& program = *fault.program;
    // An empty optional compares unequal to any string, so a missing file falls through both
    // branches and nothing is created.
    if (fault.content == "/") {
        std::filesystem::create_directory(dir.file(fault.inputName));
    } else if (fault.content) {
        writeFile(dir.file(fault.inputName), *fault.content);
    }
    const auto checkRecord = [&](const ProcessResult& result) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(isOneLine(result.err)) << result.err;
        // With a designed message the whole record must match. Without one only the leading
        // program name is fixed, so the wording of those faults may change freely.
        if (fault.message) {
            EXPECT_EQ(result.err, userError(program.name, *fault.message));
        } else {
            EXPECT_TRUE(result.err.starts_with(program.name + ": ")) << result.err;
        }
    };

    // No output file: none is created.
    const std::set<std::string> before = dir.entries();
    // The entries were taken after the input was put in place, so equality afterwards rules out a
    // leftover temporary file as well as "out".
    checkRecord(runIn(dir, program, {fault.inputName, "out"}));
    EXPECT_EQ(dir.entries(), before);

    // An existing output file keeps its content.
    writeFile(dir.file("out"), precious);
    checkRecord(runIn(dir, program, {fault.inputName, "out"}));
    EXPECT_EQ(readFile(dir.file("out")), precious);
}

// ---------------------------------------------------------------------------------------
// Faults of the output file: the record names the path as given.

class OutputFaults : public ::testing::TestWithParam<Program> {
protected:
    ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, OutputFaults, ::testing::ValuesIn(allPrograms()), programLabel);

TEST_P(OutputFaults, OutputThatCannotBeCreated) {
    const Program& program = GetParam();
    writeFile(dir.file("in"), program.validInput);
    writeFile(dir.file("plain"), precious);
    std::filesystem::create_directory(dir.file("adir"));
    // The ways a path can fail: a missing parent, a directory with and without a trailing slash, a
    // plain file used as a directory, and a missing parent reached through the scratch directory's
    // own path.
    const std::vector<std::string> paths = {"nowhere/out", "./nowhere/deeper/out", "adir", "adir/", "plain/out",
                                            dir.file("nowhere") + "/out"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const ProcessResult result = runIn(dir, program, {"in", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(isOutputFailure(result.err, program.name, path)) << result.err;
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"adir", "in", "plain"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("adir")));
        EXPECT_EQ(readFile(dir.file("plain")), precious);
    }
}

// A device that is full: the write fails and the run must not report success.
TEST_P(OutputFaults, FullDevice) {
    const Program& program = GetParam();
    writeFile(dir.file("in"), program.validInput);
    // On Linux this device opens normally and fails each write with "no space left", so unlike the
    // paths above the fault shows only once output is written out.
    const ProcessResult result = runIn(dir, program, {"in", "/dev/full"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(isOutputFailure(result.err, program.name, "/dev/full")) << result.err;
}

// A large output for each program: a page of many cells, a bitmap of many rows.
std::string largeInput(const Program& program) {
    if (program.input == Input::BlobsMap) {
        // Sizes are chosen so that the output passes the 300000 bytes WriteFailsAfterSomeBytes
        // asks for; a smaller picture would stop that test at its size check.
        return program.name == "spotpage" ? "300\n300\n150 150 100 3\n0 0 80 5\n"
                                           : "800\n600\n400 300 250 2\n-10 -10 300 6\n";
    }
    std::string bitmap = "300\n300\n";
    for (int row = 0; row < 300; ++row) {
        // Each row starts one digit lower than the row above, modulo 8: row 0 begins 01234567 and
        // row 1 begins 70123456. Neighbouring pixels therefore always differ, both across and
        // down.
        for (int column = 0; column < 300; ++column) bitmap += static_cast<char>('0' + (row * 7 + column) % 8);
        bitmap += '\n';
    }
    return bitmap;
}

// A write that fails part way: the file keeps exactly the bytes written before it.
TEST_P(OutputFaults, WriteFailsAfterSomeBytes) {
    const Program& program = GetParam();
    constexpr long limit = 100000;
    writeFile(dir.file("in"), largeInput(program));

    const ProcessResult full = runIn(dir, program, {"in", "full.out"});
    ASSERT_EQ(full.status, 0) << full.err;
    const std::string whole = readFile(dir.file("full.out"));
    // Makes sure the limit falls well inside the output, with more than two thirds of it still to
    // come.
    ASSERT_GT(whole.size(), std::size_t{3 * limit});

    ProcessOptions options;
    options.fileSizeLimit = limit;
    // Going past the limit raises SIGXFSZ, which by default kills the process before it can
    // report. With the signal ignored the write returns an error instead, and the program has to
    // turn it into a record and status 1.
    options.ignoreFileSizeSignal = true;
    const ProcessResult cut = runIn(dir, program, {"in", "cut.out"}, options);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.signal, 0);
    EXPECT_EQ(cut.out, "");
    EXPECT_TRUE(isOutputFailure(cut.err, program.name, "cut.out")) << cut.err;
    const std::string kept = readFile(dir.file("cut.out"));
    // The write that crosses the limit is cut short at it and the next one fails, so the file ends
    // at exactly 100000 bytes.
    EXPECT_EQ(kept.size(), std::size_t{limit});
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
    EXPECT_TRUE(kept == whole.substr(0, limit)) << "the kept bytes are not the start of the output";
}

}  // namespace
}  // namespace spot::testing
