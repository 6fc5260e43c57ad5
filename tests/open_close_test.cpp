// Opening and closing units in a sandboxed run: the open statement of the log file with the
// system's failures mapped to messages, the retries, device names, blank names, FORT5 and
// FORT6, and the close at exit.
#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/format_lists.h"
#include "io/input/character_input.h"
#include "io/output/write_statement.h"
#include "runtime/open_close.h"
#include "runtime/unit_table.h"
#include "tests/support/sandbox.h"

namespace omnidir {
namespace {

using fake::run;
using fake::sandbox;
using platform::open_mode;

constexpr std::int32_t k_log_unit = 66;
constexpr std::size_t k_name_width = 70;

// The open statement exactly as the dialog makes it: FILE (70 characters) and STATUS UNKNOWN.
status open_log(const std::string& typed) {
    std::array<char, k_name_width> name;
    // A character field of fixed length is padded with blanks, not ended by a NUL: "log.txt"
    // becomes seven characters and 63 blanks, and an empty name becomes 70 blanks.
    name.fill(' ');
    // The smaller of the two lengths keeps a name longer than 70 characters from being copied past
    // the end of the array; the excess is cut off.
    std::copy_n(typed.begin(), std::min(typed.size(), name.size()), name.begin());
    // The name is passed as a length and an address, so the array must stay alive until the open
    // returns.
    const arg_slot values[] = {k_name_width, address_slot(name.data()),
                               static_cast<arg_slot>(open_status::unknown)};
    control_block cb;
    return for_open(cb, k_log_unit, k_dialog_flags, dialog::k_open_keywords.data(), values);
}

// Writes the header to the log unit with a format that takes no items, hence the null argument
// list. The returned status is dropped: callers learn of a failure from the run they wrap around
// this call.
void write_header() {
    control_block cb;
    for_write_seq_fmt(cb, k_log_unit, k_dialog_flags, dialog::k_no_items_end.data(), nullptr,
                      dialog::FMTHDR.data());
}

// Lists the modes in the order the system was asked for them, which lets a test check the retries
// and not just the final outcome.
std::vector<open_mode> modes_tried(const fake::system& sys) {
    std::vector<open_mode> modes;
    for (const auto& o : sys.opens())
        modes.push_back(o.mode);
    return modes;
}

// The whole retry sequence, reached when the first two attempts are refused. Vectors compare
// element by element, so the order is checked too.
const std::vector<open_mode> k_all_three = {open_mode::read_write_create, open_mode::read_only,
                                            open_mode::write_only_create};

struct failure_case {
    int error;
    // 0xC0000000 plus the message number: 602 is 0x25A, which gives 0xC000025A.
    std::uint32_t code;
    std::string report; // what reaches standard error
};

// The sandbox is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class OpenFailure : public sandbox, public ::testing::WithParamInterface<failure_case> {};

TEST_P(OpenFailure, EndsTheRunWithTheMappedMessage) {
    const failure_case& c = GetParam();
    // Every mode is refused with the same error, so no retry can succeed and the open has to go
    // through all three.
    sys().add_file("log.txt", fake::source_kind::regular_file).refuse_all = c.error;
    // This run returns an optional: it holds the exit code when the run was ended, and is empty
    // when the code inside returned normally.
    const auto ended = run([] { open_log("log.txt"); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, c.code);
    EXPECT_EQ(err(), c.report);
    // Read and write, then read only, then write only: the last failure is the one reported.
    EXPECT_EQ(modes_tried(sys()), k_all_three);
    // The failed open leaves a block for the unit in the table, so finding the block does not
    // prove a connection; the opened member has to be looked at.
    ASSERT_NE(find_unit(k_log_unit), nullptr);
    EXPECT_FALSE(find_unit(k_log_unit)->opened); // left unconnected
}

// Several system errors share one message: ENOENT and ENOTDIR both give 602. The reports for 600
// to 603 name neither unit nor file, while those for 30, 42 and 43 name both.
INSTANTIATE_TEST_SUITE_P(
    Errors, OpenFailure,
    ::testing::Values(
        failure_case{ENOENT, 0xC000025A, "forrtl: severe (602): file not found\r\r\n"},
        failure_case{ENOTDIR, 0xC000025A, "forrtl: severe (602): file not found\r\r\n"},
        failure_case{EMFILE, 0xC000025B, "forrtl: severe (603): too many open files\r\r\n"},
        failure_case{ENFILE, 0xC000025B, "forrtl: severe (603): too many open files\r\r\n"},
        failure_case{EACCES, 0xC0000258, "forrtl: severe (600): access not allowed\r\r\n"},
        failure_case{EPERM, 0xC0000258, "forrtl: severe (600): access not allowed\r\r\n"},
        failure_case{EROFS, 0xC0000258, "forrtl: severe (600): access not allowed\r\r\n"},
        failure_case{EISDIR, 0xC0000258, "forrtl: severe (600): access not allowed\r\r\n"},
        failure_case{ETXTBSY, 0xC0000258, "forrtl: severe (600): access not allowed\r\r\n"},
        failure_case{ENXIO, 0xC000002A,
                     "forrtl: severe (42): no such device, unit 66, file log.txt\r\r\n"},
        failure_case{ENODEV, 0xC000002A,
                     "forrtl: severe (42): no such device, unit 66, file log.txt\r\r\n"},
        failure_case{EEXIST, 0xC0000259, "forrtl: severe (601): file already exists\r\r\n"},
        failure_case{ENAMETOOLONG, 0xC000002B,
                     "forrtl: severe (43): file name specification error, unit 66, file "
                     "log.txt\r\r\n"},
        failure_case{EINVAL, 0xC000002B,
                     "forrtl: severe (43): file name specification error, unit 66, file "
                     "log.txt\r\r\n"},
        failure_case{EILSEQ, 0xC000002B,
                     "forrtl: severe (43): file name specification error, unit 66, file "
                     "log.txt\r\r\n"},
        // Any other error: the system's own text first.
        failure_case{ELOOP, 0xC000001E,
                     "forrtl: Too many levels of symbolic links\r\n"
                     "forrtl: severe (30): open failure, unit 66, file log.txt\r\r\n"},
        failure_case{EIO, 0xC000001E,
                     "forrtl: Input/output error\r\n"
                     "forrtl: severe (30): open failure, unit 66, file log.txt\r\r\n"}));

class Open : public sandbox {};

// Opening a file that can only be read succeeds, and the failure is put off until the first write.
// The write is then turned down with message 47 (0x2F in the code), and the file's contents stay
// as they were.
TEST_F(Open, ReadOnlyRetryConnectsAndTheFirstWriteIsWriteToReadonly) {
    fake::input_stream& ro = sys().add_file("ro.txt", fake::source_kind::regular_file, "kept");
    // Read-only is the one mode left open. Write-only is refused as well, but the open must stop
    // at the second attempt and never ask for it.
    ro.refused = {{open_mode::read_write_create, EACCES}, {open_mode::write_only_create, EACCES}};
    ASSERT_FALSE(run([] { EXPECT_EQ(open_log("ro.txt"), status::ok); }));
    EXPECT_EQ(modes_tried(sys()),
              (std::vector<open_mode>{open_mode::read_write_create, open_mode::read_only}));
    ASSERT_NE(find_unit(k_log_unit), nullptr);
    EXPECT_TRUE(find_unit(k_log_unit)->read_only);
    const auto ended = run(write_header);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0xC000002Fu);
    EXPECT_EQ(err(), "forrtl: severe (47): write to READONLY file, unit 66, file ro.txt\r\r\n");
    EXPECT_EQ(sys().contents("ro.txt"), "kept");
}

TEST_F(Open, WriteOnlyRetryConnectsAFileThatTakesRecords) {
    fake::input_stream& wo = sys().add_file("wo.txt", fake::source_kind::regular_file);
    // Only the third mode is left, so the open has to get past two refusals before it connects.
    wo.refused = {{open_mode::read_write_create, EACCES}, {open_mode::read_only, EACCES}};
    ASSERT_FALSE(run([] { open_log("wo.txt"); }));
    EXPECT_EQ(modes_tried(sys()), k_all_three);
    EXPECT_TRUE(find_unit(k_log_unit)->write_only);
    ASSERT_FALSE(run(write_header));
    // The log gets list records: each ends in a carriage return and line feed, and the text keeps
    // its leading blank, which the same header loses on the console.
    EXPECT_EQ(sys().contents("wo.txt"), "\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
                                        " Supplement to Corvantis by Halbrecht\r\n\r\n");
}

TEST_F(Open, WildcardIsRefusedBeforeAnyOpen) {
    for (const char* name : {"log*.txt", "lo?.txt"}) {
        // Standard error accumulates over the runs of one test, so it is emptied to compare each
        // name's report alone.
        err().clear();
        const auto ended = run([&] { open_log(name); });
        ASSERT_TRUE(ended.has_value()) << name;
        EXPECT_EQ(*ended, 0xC000002Bu);
        EXPECT_EQ(err(), std::string("forrtl: severe (43): file name specification error, unit "
                                     "66, file ") +
                             name + "\r\r\n");
    }
    // No open was recorded for either name, so the refusal came from the name itself, before the
    // system was asked.
    EXPECT_TRUE(sys().opens().empty());
}

TEST_F(Open, NameLosesItsOuterBlanksOnly) {
    // The three blanks before and after the name and the padding up to 70 go; the one inside "my
    // log.txt" stays.
    ASSERT_FALSE(run([] { open_log("   my log.txt   "); }));
    ASSERT_EQ(sys().opens().size(), 1u);
    EXPECT_EQ(sys().opens()[0].name, "my log.txt");
    EXPECT_EQ(find_unit(k_log_unit)->name, "my log.txt");
    EXPECT_EQ(find_unit(k_log_unit)->cc, carriage_control::list);
    EXPECT_TRUE(find_unit(k_log_unit)->truncate_after_write); // an old file is replaced
}

TEST_F(Open, BlankNameTakesTheFirstCommandLineWord) {
    // Word 0 is the program's own name, so the first word that can serve as a file name is
    // first.txt.
    set_words({"omnidir", "first.txt", "second.txt"});
    ASSERT_FALSE(run([] { open_log(""); }));
    ASSERT_EQ(sys().opens().size(), 1u);
    EXPECT_EQ(sys().opens()[0].name, "first.txt");
}

// With no command-line words set and no standard input supplied, the open falls back to the
// prompt, whose read meets the end of input at once. That is message 24, 0x18 in the code, and as
// no name was ever obtained the report says "Unknown".
TEST_F(Open, EndOfInputAtTheNamePromptIsEndOfFileForUnknown) {
    const auto ended = run([] { open_log(""); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0xC0000018u);
    EXPECT_EQ(out(), "File name missing or blank - please enter file name\r\nUNIT 66? ");
    EXPECT_EQ(err(), "forrtl: severe (24): end-of-file during read, unit 66, file "
                     "\"Unknown\"\r\r\n");
    EXPECT_TRUE(sys().opens().empty());
}

struct device_open {
    const char* typed;
    const char* opened; // the name passed to the system, or nullptr for a standard handle
    // Rows that open a name put 0 here, and the test does not look at it for them.
    platform::handle h; // the handle used when no name is opened
    carriage_control cc;
    bool per_statement;
};

class DeviceName : public sandbox, public ::testing::WithParamInterface<device_open> {};

// A null opened name means the unit must use a standard handle without any system open; otherwise
// exactly one open must have been made, under the name given in the row.
TEST_P(DeviceName, ConnectsAsTheTableSays) {
    const device_open& c = GetParam();
    ASSERT_FALSE(run([&] { open_log(c.typed); }));
    const unit_block* u = find_unit(k_log_unit);
    ASSERT_NE(u, nullptr);
    if (c.opened == nullptr) {
        EXPECT_TRUE(sys().opens().empty()) << c.typed;
        EXPECT_EQ(u->h, c.h) << c.typed;
        EXPECT_TRUE(u->standard_handle) << c.typed;
    } else {
        ASSERT_EQ(sys().opens().size(), 1u) << c.typed;
        EXPECT_EQ(sys().opens()[0].name, c.opened) << c.typed;
    }
    EXPECT_EQ(u->cc, c.cc) << c.typed;
    EXPECT_EQ(u->per_statement_handle, c.per_statement) << c.typed;
}

// An extension does not stop CON and NUL from being devices: "CON.txt" is the console and
// "NUL.log" is /dev/null. For err, lpt1 and CONOUT$ it does, and they become ordinary files with
// list records. "prn" is opened under its own name but still gets console carriage control.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceName,
    ::testing::Values(
        device_open{"con", nullptr, platform::k_stdout, carriage_control::console, true},
        device_open{"CON.txt", nullptr, platform::k_stdout, carriage_control::console, true},
        device_open{"user", nullptr, platform::k_stdout, carriage_control::console, false},
        device_open{"conout$", nullptr, platform::k_stdout, carriage_control::console, false},
        device_open{"err", nullptr, platform::k_stderr, carriage_control::console, false},
        device_open{"nul", "/dev/null", 0, carriage_control::console, false},
        device_open{"NUL.log", "/dev/null", 0, carriage_control::console, false},
        device_open{"prn", "prn", 0, carriage_control::console, false},
        device_open{"err.txt", "err.txt", 0, carriage_control::list, false},
        device_open{"lpt1.txt", "lpt1.txt", 0, carriage_control::list, false},
        device_open{"CONOUT$.txt", "CONOUT$.txt", 0, carriage_control::list, false}));

struct line_state_case {
    const char* typed;
    bool shares_unit_6s; // the log unit joins the console output's line-feed entry
};

class DeviceLineState : public sandbox, public ::testing::WithParamInterface<line_state_case> {};

// The device CON, however it is typed, is the console output; every other name keeps its
// typed text as its key, so conout$ in lower case has an entry of its own.
TEST_P(DeviceLineState, OnlyTheDeviceConJoinsTheConsoleOutput) {
    const line_state_case& c = GetParam();
    // Unit 6 writes first so that the console output's line-feed entry already exists when the log
    // unit connects and may join it.
    ASSERT_FALSE(run([&] {
        control_block cb;
        for_write_seq_fmt(cb, 6, k_dialog_flags, dialog::k_no_items_end.data(), nullptr,
                          dialog::FMTOPN.data());
        open_log(c.typed);
    }));
    const unit_block* console = find_unit(6);
    const unit_block* log = find_unit(k_log_unit);
    ASSERT_NE(console, nullptr);
    ASSERT_NE(log, nullptr);
    // Without this check two null pointers would compare equal and pass for a shared entry.
    ASSERT_NE(log->lf, nullptr);
    // Sharing means pointing to the same entry, so the pointers are compared; two separate entries
    // with equal contents would not count.
    EXPECT_EQ(log->lf == console->lf, c.shares_unit_6s) << c.typed;
}

// "CONOUT$" in capitals shares the entry because its typed text equals the name unit 6 is
// connected under, while "conout$" and "Conout$" differ from it in case.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceLineState,
    ::testing::Values(line_state_case{"CON", true}, line_state_case{"con", true},
                      line_state_case{"con.", true}, line_state_case{"Con.txt", true},
                      line_state_case{"cOn.LOG", true}, line_state_case{"CONOUT$", true},
                      line_state_case{"conout$", false}, line_state_case{"Conout$", false},
                      line_state_case{"user", false}, line_state_case{"err", false}));

TEST_F(Open, Fort6NamesTheFileOfUnit6WithListRecords) {
    // Set before the first statement on unit 6, because that statement is what connects the unit;
    // no open statement is made here.
    set_env("FORT6", "screen.txt");
    ASSERT_FALSE(run([] {
        control_block cb;
        for_write_seq_fmt(cb, 6, k_dialog_flags, dialog::k_no_items_end.data(), nullptr,
                          dialog::FMTOPN.data());
    }));
    ASSERT_EQ(sys().opens().size(), 1u);
    EXPECT_EQ(sys().opens()[0].name, "screen.txt");
    const unit_block* u = find_unit(6);
    EXPECT_EQ(u->cc, carriage_control::list);
    // The title went out whole with its blank; the question is pending.
    EXPECT_EQ(sys().contents("screen.txt"), " Omnidirectional directivity from beamwidth\r\n");
    // The output went to the file instead of standard output, not to both.
    EXPECT_TRUE(out().empty());
}

TEST_F(Open, Fort5NamesTheFileUnit5ReadsFrom) {
    set_env("FORT5", "answers.txt");
    sys().add_file("answers.txt", fake::source_kind::regular_file, "log.txt\n");
    std::array<char, k_name_width> name{};
    ASSERT_FALSE(run([&] {
        control_block cb;
        // The item is described by its length and address, as in the open statement, so the read
        // fills the caller's array directly.
        const arg_slot args[] = {k_name_width, address_slot(name.data())};
        for_read_seq_fmt(cb, 5, k_dialog_flags, dialog::k_text_end.data(), args,
                         dialog::FMTNAM.data());
    }));
    ASSERT_EQ(sys().opens().size(), 1u);
    EXPECT_EQ(sys().opens()[0].name, "answers.txt");
    // Only the seven characters that were typed are compared; the rest of the 70-character field
    // is left out of the check.
    EXPECT_EQ(std::string(name.data(), 7), "log.txt");
    EXPECT_TRUE(sys().standard_input().requests.empty()); // standard input untouched
}

TEST_F(Open, CloseAtExitPaysTheConsolesOwedLineFeedAndKeepsStandardHandles) {
    ASSERT_FALSE(run([] {
        control_block cb;
        for_write_seq_fmt(cb, 6, k_dialog_flags, dialog::k_no_items_end.data(), nullptr,
                          dialog::FMTHDR.data());
        open_log("log.txt");
    }));
    // The output ends in a carriage return without its line feed. The console holds the last line
    // feed back as owed, to be paid by a later write or by the close.
    EXPECT_EQ(out(), "\r\nOmnidirectional directivity from beamwidth\r\n\r\nSupplement to "
                     "Corvantis by Halbrecht\r\n\r");
    // The exit handling closes the units still connected. Unit 6 pays its line feed but its
    // standard handle stays open, so the log's handle is the only one in the closed list, and both
    // units leave the table.
    for__exit_handler();
    EXPECT_EQ(out().back(), '\n');
    EXPECT_EQ(sys().closed(), (std::vector<platform::handle>{10})); // the log file only
    EXPECT_EQ(find_unit(6), nullptr);
    EXPECT_EQ(find_unit(k_log_unit), nullptr);
}

// On Linux a close interrupted by a signal has released the descriptor and kept the data.
TEST_F(Open, CloseInterruptedBySignalIsNoCloseError) {
    ASSERT_FALSE(run([] {
        open_log("log.txt");
        write_header();
    }));
    // The exit handling's next call is the log file's close.
    sys().inject({sys().calls().size(), EINTR, false});
    // Calls are numbered from 0, so the number made so far is the index of the next one: after 12
    // calls, index 12 is the thirteenth. The interrupted call is thus the first one the handler
    // makes.
    EXPECT_FALSE(run([] { for__exit_handler(); }));
    // If the fault had never been delivered, the run would succeed without testing anything. This
    // check and the next show that it was delivered, and that it struck a close.
    ASSERT_TRUE(sys().injected());
    EXPECT_EQ(sys().calls().back().c, fake::call::close);
    EXPECT_EQ(err(), "");
    EXPECT_EQ(find_unit(k_log_unit), nullptr);
}

// The reader of standard output left after the header: paying its owed line feed fails at the
// close, and the report names the file the unit was connected to.
TEST_F(Open, FailedCloseAtExitNamesTheFile) {
    ASSERT_FALSE(run([] {
        control_block cb;
        for_write_seq_fmt(cb, 6, k_dialog_flags, dialog::k_no_items_end.data(), nullptr,
                          dialog::FMTHDR.data());
    }));
    // Set only after the header is out, so the write that fails is the one the close makes for the
    // owed line feed.
    sys().fail_next_write(platform::k_stdout, EPIPE);
    set_env("FOR_DISABLE_STACK_TRACE", "yes");
    // The handler is called inside a run because the failed close ends the run with a code of its
    // own: 28 is 0x1C.
    EXPECT_EQ(run([] { for__exit_handler(); }), 0xC000001Cu); // 28 to the parent
    EXPECT_EQ(err(), "forrtl: Broken pipe\r\nforrtl: severe (28): CLOSE error, unit 6, file "
                     "CONOUT$\r\r\n");
}

// Calls the platform layer on a real directory, without the fake system. Linux refuses to open a
// directory for writing, with EISDIR, but allows it read only, so in that mode the refusal has to
// come from open_file. Either error is accepted, and the open statement maps both to message 600.
TEST(RealOpen, DirectoryIsNeverConnected) {
    for (auto mode : {open_mode::read_write_create, open_mode::read_only}) {
        const platform::open_result r = platform::open_file(::testing::TempDir(), mode);
        EXPECT_EQ(r.h, platform::k_invalid_handle);
        EXPECT_TRUE(r.error == EACCES || r.error == EISDIR) << r.error;
    }
}

} // namespace
} // namespace omnidir
