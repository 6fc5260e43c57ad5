// The disk files a run writes to are its alone while it has them: the log, the file FORT6 names
// for unit 6 and the report file FORT0 names are refused when another run holds them, and the
// file is left as it was; a file this run holds already takes a second connection; and a file
// that is the run's own standard input is never written.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/dialog_driver.h"
#include "tests/support/sandbox.h"

namespace omnidir {
namespace {

using fake::run;
using fake::sandbox;
using fake::source_kind;
using platform::open_mode;

// The low byte is the message number that the reports below print: 0x1E is 30, "severe (30): open
// failure", and 0x18 is 24, "severe (24): end-of-file during read".
constexpr std::uint32_t k_open_failure = 0xC000001Eu;
constexpr std::uint32_t k_end_of_file = 0xC0000018u;
// Not empty on purpose: a run that cut the file before finding it held, or added a record to it,
// would change these bytes and fail the comparison.
const std::string k_other_runs_log = " another run's log\r\n";

struct variable {
    const char* name;
    const char* value;
};

// One way for a run to reach a file it may not have: by the dialog's own answer, or by an
// environment variable set before the dialog starts.
struct held_case {
    // Ends up in the test's name, so it must be unique in its suite and keep to letters, digits
    // and underscores, as googletest requires.
    const char* name;
    std::vector<variable> variables;
    // The answers typed to the dialog: "y" and a file name, or "n" alone, then pairs of numbers.
    // The pair "0 0" ends a run normally; input without it runs out and ends in the end-of-file
    // failure.
    const char* input;
    std::uint32_t status;
    const char* report; // standard error exactly, or nullptr: some report
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const held_case& c, std::ostream* os) {
    *os << c.name;
}

class HeldElsewhere : public sandbox, public ::testing::WithParamInterface<held_case> {};

TEST_P(HeldElsewhere, IsRefusedAndLeftAsItWas) {
    const held_case& c = GetParam();
    // A stack trace would add text to standard error, and the reports are compared whole.
    set_env("FOR_DISABLE_STACK_TRACE", "yes");
    for (const variable& v : c.variables)
        set_env(v.name, v.value);
    sys().standard_input().bytes = c.input;
    // The file is marked as held before the run starts, so the run meets the other holder at its
    // first attempt to connect it.
    sys().add_file("log.txt", source_kind::regular_file, k_other_runs_log).held_elsewhere = true;
    EXPECT_EQ(run([] { dialog_driver(); }), c.status);
    if (c.report != nullptr)
        EXPECT_EQ(err(), c.report);
    else
        EXPECT_NE(err().find("forrtl: severe"), std::string::npos) << err();
    EXPECT_EQ(sys().contents("log.txt"), k_other_runs_log);
}

// The first two cases fail on the connection itself, status 30, although their input is complete.
// The last two hold only the place where a report would go: their input lacks "0 0" so that there
// is a report to write, and the status stays that of the end-of-file, 24, not that of the refused
// file.
INSTANTIATE_TEST_SUITE_P(
    Connections, HeldElsewhere,
    ::testing::Values(held_case{"the_log",
                                {},
                                "y\nlog.txt\n30 90\n0 0\n",
                                k_open_failure,
                                "forrtl: Resource temporarily unavailable\r\n"
                                "forrtl: severe (30): open failure, unit 66, file log.txt\r\r\n"},
                      held_case{"fort6",
                                {{"FORT6", "log.txt"}},
                                "n\n45 45\n0 0\n",
                                k_open_failure,
                                "forrtl: Resource temporarily unavailable\r\n"
                                "forrtl: severe (30): open failure, unit 6, file log.txt\r\r\n"},
                      // The report stays on standard error.
                      held_case{
                          "fort0", {{"FORT0", "log.txt"}}, "n\n30 90\n", k_end_of_file, nullptr},
                      held_case{"diagnostic_log",
                                {{"FOR_DIAGNOSTIC_LOG_FILE", "log.txt"}},
                                "n\n30 90\n",
                                k_end_of_file,
                                "forrtl: severe (24): end-of-file during read, unit 5, file "
                                "CONIN$\r\r\n"}),
    [](const auto& c) { return std::string(c.param.name); });

class HeldByThisRun : public sandbox {};

// Units 66 and 6 both lead to log.txt here. The second connection has to recognise the file as
// this run's own; treated as a stranger's, it would be refused and the status would not be 0.
TEST_F(HeldByThisRun, Fort6NamingTheLogTakesItOnceForBoth) {
    set_env("FORT6", "log.txt");
    sys().standard_input().bytes = "y\nlog.txt\n30 90\n0 0\n";
    EXPECT_EQ(run([] { dialog_driver(); }), 0u);
    EXPECT_EQ(err(), "");
    // Counts the attempts to lock, whatever their result, so 1 means that the second connection
    // did not ask for the lock again.
    std::size_t locks = 0;
    for (const fake::call_record& c : sys().calls())
        locks += c.c == fake::call::lock ? 1 : 0;
    EXPECT_EQ(locks, 1u);
    EXPECT_NE(sys().contents("log.txt").find("Omni pattern directivity"), std::string::npos);
}

// The missing "0 0" forces an end-of-file report while the log is still this run's, which is what
// gives FORT0 something to write into it.
TEST_F(HeldByThisRun, Fort0NamingTheLogPutsTheReportInIt) {
    set_env("FOR_DISABLE_STACK_TRACE", "yes");
    set_env("FORT0", "log.txt");
    sys().standard_input().bytes = "y\nlog.txt\n30 90\n";
    EXPECT_EQ(run([] { dialog_driver(); }), k_end_of_file);
    EXPECT_NE(sys().contents("log.txt").find("forrtl: severe"), std::string::npos);
}

TEST_F(HeldByThisRun, TheDiagnosticLogNamingTheLogPutsTheReportInIt) {
    set_env("FOR_DISABLE_STACK_TRACE", "yes");
    set_env("FOR_DIAGNOSTIC_LOG_FILE", "log.txt");
    sys().standard_input().bytes = "y\nlog.txt\n30 90\n";
    EXPECT_EQ(run([] { dialog_driver(); }), k_end_of_file);
    const std::string report =
        "forrtl: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n";
    // Unlike a report sent through FORT0, whose test looks only at the log, this one is expected
    // in both places: whole on standard error here, and again in the log below.
    EXPECT_EQ(err(), report);
    const std::string& log = sys().contents("log.txt");
    EXPECT_NE(log.find("Omni pattern directivity"), std::string::npos) << log;
    // The report must be the log's last bytes, after the results. The smaller of the two sizes
    // keeps the start of the substring from wrapping below zero: with the 68-byte report, a
    // 500-byte log is compared from byte 432, and a 40-byte log from byte 0, which then fails as a
    // plain mismatch instead of throwing.
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), report.size())), report);
}

// A disk file that standard output or standard error writes is never connected for writing:
// its first record would cut the stream's bytes, and the stream would write over its records.
struct stream_case {
    const char* name;
    platform::handle stream;
    // Whether the stream was opened for appending; only then does its file start with text from an
    // earlier run, which has to survive as well.
    bool append;
    std::vector<variable> variables;
    const char* input;
    const char* report;
};

void PrintTo(const stream_case& c, std::ostream* os) {
    *os << c.name;
}

class StandardStreamsFile : public sandbox, public ::testing::WithParamInterface<stream_case> {};

// The stream's file is not held by another run here, so the refusal has to come from seeing that
// the name leads to the same file as one of the run's own streams.
TEST_P(StandardStreamsFile, IsNeverConnectedForWriting) {
    const stream_case& c = GetParam();
    set_env("FOR_DISABLE_STACK_TRACE", "yes");
    for (const variable& v : c.variables)
        set_env(v.name, v.value);
    sys().standard_input().bytes = c.input;
    const std::string old = c.append ? "an earlier run's results\r\n" : "";
    sys().standard_stream_to(c.stream, "s.txt", old, c.append);
    EXPECT_EQ(run([] { dialog_driver(); }), k_open_failure);
    EXPECT_EQ(sys().written(platform::k_stderr), c.report);
    // What the run itself sent to the stream under test. The file must be the old text followed by
    // exactly this, with no record of unit 66 or unit 6 in between; for standard error, that
    // includes the report of the refusal.
    const std::string own = c.stream == platform::k_stdout ? out() : err();
    EXPECT_EQ(sys().contents("s.txt"), old + own);
}

// The system's text differs from that of a file held by another run: "Device or resource busy"
// here, "Resource temporarily unavailable" there. Keep the two apart when changing how a
// connection is refused.
INSTANTIATE_TEST_SUITE_P(
    Connections, StandardStreamsFile,
    ::testing::Values(stream_case{"log_as_standard_output",
                                  platform::k_stdout,
                                  false,
                                  {},
                                  "y\ns.txt\n30 90\n0 0\n",
                                  "forrtl: Device or resource busy\r\n"
                                  "forrtl: severe (30): open failure, unit 66, file s.txt\r\r\n"},
                      stream_case{"log_as_appended_standard_output",
                                  platform::k_stdout,
                                  true,
                                  {},
                                  "y\ns.txt\n30 90\n0 0\n",
                                  "forrtl: Device or resource busy\r\n"
                                  "forrtl: severe (30): open failure, unit 66, file s.txt\r\r\n"},
                      stream_case{"fort6_as_standard_output",
                                  platform::k_stdout,
                                  false,
                                  {{"FORT6", "s.txt"}},
                                  "n\n30 90\n0 0\n",
                                  "forrtl: Device or resource busy\r\n"
                                  "forrtl: severe (30): open failure, unit 6, file s.txt\r\r\n"},
                      stream_case{"log_as_standard_error",
                                  platform::k_stderr,
                                  true,
                                  {},
                                  "y\ns.txt\n30 90\n0 0\n",
                                  "forrtl: Device or resource busy\r\n"
                                  "forrtl: severe (30): open failure, unit 66, file s.txt\r\r\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// The file plays both parts: unit 5 reads the answers from it, and its second line names the file
// itself as the log. Connecting it for writing would destroy the answers still to be read, hence
// the comparison with the whole input at the end.
TEST_F(HeldByThisRun, TheFileFort5ReadsIsNeverTheLog) {
    set_env("FOR_DISABLE_STACK_TRACE", "yes");
    set_env("FORT5", "pairs.txt");
    const std::string input = "y\npairs.txt\n30 90\n0 0\n";
    sys().add_file("pairs.txt", source_kind::regular_file, input);
    EXPECT_EQ(run([] { dialog_driver(); }), k_open_failure);
    EXPECT_EQ(err(), "forrtl: Device or resource busy\r\n"
                     "forrtl: severe (30): open failure, unit 66, file pairs.txt\r\r\n");
    EXPECT_EQ(sys().contents("pairs.txt"), input);
}

struct input_case {
    const char* name;
    std::vector<variable> variables;
    const char* input;
    const char* report;
};

void PrintTo(const input_case& c, std::ostream* os) {
    *os << c.name;
}

class StandardInputsFile : public sandbox, public ::testing::WithParamInterface<input_case> {};

// Here the file is reached through standard input rather than FORT5, so no unit's variable gives
// its name away. The same bytes serve as the answers and as the contents that must remain.
TEST_P(StandardInputsFile, IsNeverWritten) {
    const input_case& c = GetParam();
    set_env("FOR_DISABLE_STACK_TRACE", "yes");
    for (const variable& v : c.variables)
        set_env(v.name, v.value);
    sys().standard_input_from("pairs.txt", c.input);
    EXPECT_EQ(run([] { dialog_driver(); }), k_open_failure);
    EXPECT_EQ(err(), c.report);
    EXPECT_EQ(sys().contents("pairs.txt"), c.input);
}

// The second case answers "n", so no log is asked for and the refusal can only come from unit 6.
INSTANTIATE_TEST_SUITE_P(
    Connections, StandardInputsFile,
    ::testing::Values(
        input_case{"the_log",
                   {},
                   "y\npairs.txt\n30 90\n0 0\n",
                   "forrtl: Device or resource busy\r\n"
                   "forrtl: severe (30): open failure, unit 66, file pairs.txt\r\r\n"},
        input_case{"fort6",
                   {{"FORT6", "pairs.txt"}},
                   "n\n30 90\n0 0\n",
                   "forrtl: Device or resource busy\r\n"
                   "forrtl: severe (30): open failure, unit 6, file pairs.txt\r\r\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// The real lock belongs to the open file: a second open of the file, in this process or
// another, is refused it until the first is closed; a handle open for reading only holds the
// file as its reader, which still keeps a writer out.
TEST(RealLock, BelongsToTheOpenFileAndEndsWithIt) {
    const std::string name = ::testing::TempDir() + "held_files_test_lock.txt";
    // A file left by an interrupted run is removed first; the same is done at the end.
    std::filesystem::remove(name);
    const platform::open_result first = platform::open_file(name, open_mode::read_write_create);
    ASSERT_NE(first.h, platform::k_invalid_handle);
    const platform::open_result second = platform::open_file(name, open_mode::read_write_create);
    ASSERT_NE(second.h, platform::k_invalid_handle);
    const platform::kind_result k1 = platform::kind_of(first.h);
    const platform::kind_result k2 = platform::kind_of(second.h);
    // Two separate opens give two handles but one identity, which is what lets a file be
    // recognised whichever handle it is reached by.
    EXPECT_EQ(k1.identity, k2.identity);
    EXPECT_FALSE(k1.appends);

    EXPECT_EQ(platform::lock_exclusive(first.h), 0);
    EXPECT_EQ(platform::lock_exclusive(first.h), 0); // the same open file: had already
    // A lock owned by the process, as POSIX record locks are, would be granted here, since both
    // handles are in one process. EAGAIN shows that the open file owns it.
    EXPECT_EQ(platform::lock_exclusive(second.h), EAGAIN);
    platform::close_file(first.h);
    // The second handle was open all along; closing the first is enough to free the lock, with no
    // separate unlocking step.
    EXPECT_EQ(platform::lock_exclusive(second.h), 0);
    platform::close_file(second.h);

    const platform::open_result reader = platform::open_file(name, open_mode::read_only);
    ASSERT_NE(reader.h, platform::k_invalid_handle);
    EXPECT_EQ(platform::lock_exclusive(reader.h), 0);
    // Opening for writing still succeeds while the reader holds the file; it is the lock that
    // refuses, so a writer must take it before changing anything.
    const platform::open_result writer = platform::open_file(name, open_mode::write_only_create);
    ASSERT_NE(writer.h, platform::k_invalid_handle);
    EXPECT_EQ(platform::lock_exclusive(writer.h), EAGAIN);
    platform::close_file(reader.h);
    platform::close_file(writer.h);
    std::filesystem::remove(name);
}

TEST(RealKind, TellsTheDeviceThatDiscards) {
    const platform::open_result null =
        platform::open_file("/dev/null", open_mode::write_only_create);
    ASSERT_NE(null.h, platform::k_invalid_handle);
    const platform::kind_result k = platform::kind_of(null.h);
    EXPECT_EQ(k.kind, platform::file_kind::character);
    EXPECT_TRUE(k.discards);
    platform::close_file(null.h);
    // The counter-example: being a character device must not be enough to count as discarding.
    const platform::open_result zero = platform::open_file("/dev/zero", open_mode::read_only);
    ASSERT_NE(zero.h, platform::k_invalid_handle);
    EXPECT_FALSE(platform::kind_of(zero.h).discards); // a character device, but another one
    platform::close_file(zero.h);
}

// The counterpart of the read_write_create handle above, which must report that it does not
// append. The contents play no part, so a leftover file need not be removed first.
TEST(RealKind, TellsAnAppendingHandle) {
    const std::string name = ::testing::TempDir() + "held_files_test_append.txt";
    const platform::open_result r = platform::open_file(name, open_mode::append_create);
    ASSERT_NE(r.h, platform::k_invalid_handle);
    EXPECT_TRUE(platform::kind_of(r.h).appends);
    platform::close_file(r.h);
    std::filesystem::remove(name);
}

} // namespace
} // namespace omnidir
