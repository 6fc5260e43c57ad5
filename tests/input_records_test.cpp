// Input records: unit 5 connected as the dialog connects it, records taken with for__get_su from
// standard input served by the fake system calls as a regular file (blocks, offset put back),
// a pipe that can be peeked at (peek, then one read up to the line end), one that cannot (one
// byte per read) and a terminal (whole buffers, a line per read).
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/format_lists.h"
#include "io/output/write_statement.h"
#include "runtime/input_records.h"
#include "runtime/open_close.h"
#include "runtime/record_output.h"
#include "runtime/statement.h"
#include "runtime/unit_table.h"
#include "tests/support/dialog_reads.h"
#include "tests/support/fake_system.h"
#include "tests/support/reported.h"
#include "tests/support/run_checks.h"

namespace omnidir {
namespace {

using fake::source_kind;

constexpr std::size_t k_enough_records = 64;

// Unit 5 connected by the dialog's flags word, released again so that for__get_su may be called
// on it directly.
unit_block& connect_unit_5() {
    control_block cb;
    unit_block* u = nullptr;
    EXPECT_EQ(for__acquire_lun(fake::k_input_unit, u, &cb, statement_kind::read), status::ok);
    EXPECT_EQ(begin_statement_on(*u, k_dialog_flags), status::ok);
    for__release_lun(*u);
    return *u;
}

std::string current_record(const unit_block& u) {
    return std::string(u.buffer.data() + u.position, u.record_end - u.position);
}

struct taken {
    std::vector<std::string> records;
    status end = status::ok;
};

// Every record up to the first failure.
taken take_all(unit_block& u) {
    taken t;
    for (std::size_t i = 0; i < k_enough_records; ++i) {
        t.end = for__get_su(u);
        if (failed(t.end))
            break;
        t.records.push_back(current_record(u));
    }
    return t;
}

const auto k_all_kinds = ::testing::Values(source_kind::regular_file, source_kind::pipe,
                                           source_kind::peekable_pipe, source_kind::terminal);

struct record_case {
    const char* name;
    std::string_view input;
    std::vector<std::string> records; // then end of file
};

const record_case k_record_cases[] = {
    {"lf_line", "30 90\n", {"30 90"}},
    {"crlf_line_same_record", "30 90\r\n", {"30 90"}},
    {"two_crs_keep_one", "30 90\r\r\n", {"30 90\r"}},
    {"cr_inside_kept", "a\rb\n", {"a\rb"}},
    {"unterminated_last_line_is_a_record", "30 90\n0 0", {"30 90", "0 0"}},
    {"unterminated_last_line_loses_its_cr", "0 0\r", {"0 0"}},
    {"empty_input", "", {}},
    {"empty_lines", "\n\r\n\n", {"", "", ""}},
    {"ctrl_z_line_is_end", "\x1a\n30 90\n", {}},
    {"ctrl_z_crlf_line_is_end", "\x1a\r\n", {}},
    {"ctrl_z_unterminated_is_end", "1\n\x1a", {"1"}},
    {"ctrl_z_after_text_is_data", "a\x1a\n", {"a\x1a"}},
    {"ctrl_z_before_text_is_data", "\x1a\x62\n", {"\x1a\x62"}},
    {"two_ctrl_z_are_data", "\x1a\x1a\n", {"\x1a\x1a"}},
    {"bytes_pass_unchanged",
     std::string_view("a\0b\xff\x80\n", 6),
     {std::string("a\0b\xff\x80", 5)}},
};

class Records : public ::testing::TestWithParam<std::tuple<source_kind, record_case>> {};

TEST_P(Records, AreTheLinesWithoutTheirTerminators) {
    const auto& [kind, c] = GetParam();
    fake::system sys(kind, std::string(c.input));
    unit_block& u = connect_unit_5();
    const taken t = take_all(u);
    EXPECT_EQ(t.records, c.records);
    EXPECT_EQ(t.end, status::end_of_file);
}

INSTANTIATE_TEST_SUITE_P(Cases, Records,
                         ::testing::Combine(k_all_kinds, ::testing::ValuesIn(k_record_cases)),
                         [](const auto& p) {
                             return kind_name(std::get<0>(p.param)) + "_" +
                                    std::get<1>(p.param).name;
                         });

class EachKind : public ::testing::TestWithParam<source_kind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, k_all_kinds,
                         [](const auto& p) { return kind_name(p.param); });

TEST_P(EachKind, CtrlZLineCountsAsARecord) {
    fake::system sys(GetParam(), "1\n\x1a\n");
    unit_block& u = connect_unit_5();
    const std::int32_t before = u.record_count;
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(for__get_su(u), status::end_of_file);
    // The callers count the ordinary record; the Ctrl+Z record counts itself.
    EXPECT_EQ(u.record_count, before + 1);
}

TEST_P(EachKind, EndOfFileIsNotRemembered) {
    fake::system sys(GetParam(), "a\n\x1a\nb\n");
    unit_block& u = connect_unit_5();
    const taken first = take_all(u);
    EXPECT_EQ(first.records, std::vector<std::string>{"a"});
    EXPECT_EQ(first.end, status::end_of_file);
    // Each call reads again: what follows the Ctrl+Z line is still there.
    const taken rest = take_all(u);
    EXPECT_EQ(rest.records, std::vector<std::string>{"b"});
}

TEST_P(EachKind, LineSeveralTimesTheBufferIsDeliveredWhole) {
    fake::system sys(GetParam());
    unit_block& u = connect_unit_5();
    const std::size_t capacity = u.buffer.size();
    std::string line;
    for (std::size_t i = 0; line.size() < 5 * capacity + 17; ++i)
        line += static_cast<char>('a' + i % 26);
    sys.standard_input().bytes = line + "\r\nnext\n";
    const taken t = take_all(u);
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.records[0], line);
    EXPECT_EQ(t.records[1], "next");
    // The buffer doubled until the line fitted, and the record length followed it.
    EXPECT_EQ(u.buffer.size(), 8 * capacity);
    EXPECT_EQ(u.record_length, u.buffer.size());
}

TEST_P(EachKind, UnterminatedLineFillingTheBufferIsARecord) {
    fake::system sys(GetParam());
    unit_block& u = connect_unit_5();
    const std::string line(u.buffer.size(), 'x');
    sys.standard_input().bytes = line;
    const taken t = take_all(u);
    EXPECT_EQ(t.records, std::vector<std::string>{line});
    EXPECT_EQ(t.end, status::end_of_file);
}

TEST_P(EachKind, ReadFailureIsErrorDuringReadWithTheSystemError) {
    fake::system sys(GetParam(), "1\n");
    sys.standard_input().fail_from = 0;
    sys.standard_input().read_error = EIO;
    unit_block& u = connect_unit_5();
    EXPECT_EQ(for__get_su(u), status::read_error);
    EXPECT_EQ(u.last_os_error, EIO);
}

TEST_P(EachKind, BrokenPipeOnStandardInputIsEndOfFile) {
    fake::system sys(GetParam(), "1\n");
    sys.standard_input().fail_from = 0;
    sys.standard_input().read_error = EPIPE;
    unit_block& u = connect_unit_5();
    EXPECT_EQ(for__get_su(u), status::end_of_file);
    EXPECT_EQ(u.last_os_error, EPIPE);
}

// What each kind of standard input is asked for per read.
TEST(ReadSizes, PipeIsReadOneBytePerCall) {
    fake::system sys(source_kind::pipe, "30 90\n0 0\n");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    const auto& requests = sys.standard_input().requests;
    EXPECT_EQ(requests, std::vector<std::size_t>(6, 1));
    // Nothing beyond the line has been taken from the pipe.
    EXPECT_EQ(sys.standard_input().offset, 6u);
}

TEST(ReadSizes, PeekablePipeIsReadALineAtATime) {
    fake::system sys(source_kind::peekable_pipe, "30 90\n0 0\n");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(sys.standard_input().requests, std::vector<std::size_t>{6});
    EXPECT_EQ(sys.standard_input().offset, 6u);
    // The first look saw the second line too: it is taken without another.
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(sys.standard_input().requests, (std::vector<std::size_t>{6, 4}));
    EXPECT_EQ(sys.standard_input().peeks.size(), 1u);
    EXPECT_EQ(for__get_su(u), status::end_of_file);
    EXPECT_EQ(sys.standard_input().peeks.size(), 2u);
}

TEST(ReadSizes, RegularFileAndTerminalAreReadInWholeBuffers) {
    for (source_kind kind : {source_kind::regular_file, source_kind::terminal}) {
        fake::system sys(kind, "30 90\n0 0\n");
        unit_block& u = connect_unit_5();
        ASSERT_EQ(for__get_su(u), status::ok);
        ASSERT_EQ(sys.standard_input().requests.size(), 1u) << kind_name(kind);
        EXPECT_EQ(sys.standard_input().requests[0], u.buffer.size()) << kind_name(kind);
    }
}

TEST(SharedOffset, RegularFileOffsetStandsJustAfterEachRecord) {
    fake::system sys(source_kind::regular_file, "a\nbb\r\nccc");
    unit_block& u = connect_unit_5();
    struct step {
        std::size_t offset; // where the shared offset stands afterwards
        std::size_t reads;  // reads made so far: the second record comes from the read-ahead
    };
    const step expected[] = {{2, 1}, {6, 1}, {9, 2}};
    for (const step& e : expected) {
        ASSERT_EQ(for__get_su(u), status::ok);
        EXPECT_EQ(sys.standard_input().offset, e.offset);
        EXPECT_EQ(sys.standard_input().requests.size(), e.reads);
    }
    EXPECT_EQ(for__get_su(u), status::end_of_file);
    EXPECT_EQ(sys.standard_input().offset, 9u);
}

TEST(SharedOffset, AnotherBlockOnStandardInputReadsTheNextLineAndTheUnitFollowsIt) {
    // The blank-name prompt reads standard input through a block of its own.
    fake::system sys(source_kind::regular_file, "1\n2\n3\n4\n");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "1");
    {
        unit_block other;
        other.number = fake::k_input_unit;
        ASSERT_EQ(connect_console_block(other, "CONIN$", carriage_control::undecided), status::ok);
        ASSERT_EQ(for__get_su(other), status::ok);
        EXPECT_EQ(current_record(other), "2");
        for__close_proc(other, false);
    }
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "3");
    EXPECT_EQ(sys.standard_input().offset, 6u);
}

TEST(SharedOffset, NewConnectionStartsFromTheFileOffsetNotFromAnEarlierRun) {
    {
        fake::system first(source_kind::regular_file, "first\nrun\n");
        unit_block& u = connect_unit_5();
        ASSERT_EQ(for__get_su(u), status::ok);
    }
    fake::system second(source_kind::regular_file, "x\n");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "x");
}

TEST(ShortReads, EndALineOnATerminalOnly) {
    // Ctrl+D typed after "30 9" on a terminal; the same bytes written in two pieces to a pipe.
    for (source_kind kind : {source_kind::terminal, source_kind::pipe}) {
        fake::system sys(kind, "30 90\n");
        sys.standard_input().breaks = {4};
        unit_block& u = connect_unit_5();
        const taken t = take_all(u);
        const std::vector<std::string> expected = kind == source_kind::terminal
                                                      ? std::vector<std::string>{"30 9", "0"}
                                                      : std::vector<std::string>{"30 90"};
        EXPECT_EQ(t.records, expected) << kind_name(kind);
    }
}

// Peeking at a pipe: what a writer has put in so far is taken, never more than the line.
TEST(Peeking, LineWrittenInPiecesIsTakenPieceByPieceAndNoFurther) {
    fake::system sys(source_kind::peekable_pipe, "30 90\nrest\n");
    sys.standard_input().breaks = {2, 3, 5, 9};
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "30 90");
    EXPECT_EQ(sys.standard_input().requests, (std::vector<std::size_t>{2, 1, 2, 1}));
    EXPECT_EQ(sys.standard_input().offset, 6u);
}

TEST(Peeking, TheChoiceIsMadeOnceAtTheConnection) {
    for (source_kind kind : {source_kind::pipe, source_kind::peekable_pipe,
                             source_kind::regular_file, source_kind::terminal}) {
        fake::system sys(kind, "1\n2\n3\n");
        unit_block& u = connect_unit_5();
        const bool pipe = kind == source_kind::pipe || kind == source_kind::peekable_pipe;
        EXPECT_EQ(sys.standard_input().peek_starts, pipe ? 1 : 0) << kind_name(kind);
        EXPECT_EQ(take_all(u).records, (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(sys.standard_input().peek_starts, pipe ? 1 : 0) << kind_name(kind);
        if (kind != source_kind::peekable_pipe) {
            EXPECT_TRUE(sys.standard_input().peeks.empty()) << kind_name(kind);
        }
    }
}

TEST(Peeking, FailedStartKeepsTheOneBytePath) {
    fake::system sys(source_kind::peekable_pipe, "30 90\n0 0\n");
    sys.standard_input().peek_start_error = ENOMEM;
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "30 90");
    EXPECT_EQ(sys.standard_input().requests, std::vector<std::size_t>(6, 1));
    EXPECT_TRUE(sys.standard_input().peeks.empty());
}

TEST(Peeking, FailedPeekGoesOnByteByByteLosingNothing) {
    fake::system sys(source_kind::peekable_pipe, "30 90\n0 0\nrest\n");
    sys.standard_input().breaks = {3};
    sys.standard_input().peek_fail_from = 3;
    sys.standard_input().peek_error = ENOMEM;
    unit_block& u = connect_unit_5();
    const std::vector<std::string> expected = {"30 90", "0 0"};
    for (const std::string& record : expected) {
        ASSERT_EQ(for__get_su(u), status::ok);
        EXPECT_EQ(current_record(u), record);
    }
    EXPECT_EQ(sys.standard_input().requests, (std::vector<std::size_t>{3, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(sys.standard_input().peeks.size(), 2u);
    EXPECT_EQ(sys.standard_input().offset, 10u);
}

TEST(Peeking, BytesTakenByAnotherReaderEndTheView) {
    // After the first record the view holds "bb\ncccc\ndd\n"; another process then reads "bb\n".
    fake::system sys(source_kind::peekable_pipe, "a\nbb\ncccc\ndd\n");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    sys.standard_input().offset += 3;
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "cccc");
    // Read by what was seen, "dd\n" would have gone with it.
    EXPECT_EQ(sys.standard_input().offset, 10u);
}

TEST(Peeking, AViewGoneStaleNeverTakesMoreThanTheLine) {
    // After the first record the view holds "cccc\nbb\nrest\n"; the run then waits in a write
    // to its terminal, and meanwhile another process reads "cccc\n". Read by what was seen, the
    // next record would take "bb\nre", and "re" would be lost to whoever reads the pipe after
    // this run: the pipe's count shows the view stale, and a new look shows the line as it is.
    fake::system sys(source_kind::peekable_pipe, "a\ncccc\nbb\nrest\n");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    ASSERT_EQ(for__write_output(nullptr, "x", 1), 1);
    sys.standard_input().offset += 5;
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "bb");
    EXPECT_EQ(sys.standard_input().offset, 10u);
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "rest");
    EXPECT_EQ(sys.standard_input().offset, 15u);
}

TEST(Peeking, AViewStillCurrentIsReadWithoutAnotherLook) {
    // Nobody else at the pipe: one look serves every line it saw, one read each.
    fake::system sys(source_kind::peekable_pipe, "1\n22\n333\n");
    unit_block& u = connect_unit_5();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "333");
    EXPECT_EQ(sys.standard_input().peeks.size(), 1u);
    EXPECT_EQ(sys.standard_input().requests, (std::vector<std::size_t>{2, 3, 4}));
}

std::size_t counts_asked(const fake::system& sys) {
    std::size_t n = 0;
    for (const fake::call_record& c : sys.calls())
        n += c.c == fake::call::bytes_waiting ? 1 : 0;
    return n;
}

TEST(Peeking, ThePipesCountIsAskedOnlyAfterSomethingThatCanWait) {
    // Once at the look; then only before the first read after a write to a terminal or a pipe,
    // where the run may wait while another reader takes lines. A write to a disk file or to
    // /dev/null waits for nobody, and reads that follow each other ask nothing.
    fake::system sys(source_kind::peekable_pipe, "1\n22\n333\n4444\n55555\n");
    sys.add_file("log.txt", source_kind::regular_file);
    // Connected first: an open may wait itself (for a FIFO's other end).
    ::setenv("FORT6", "/dev/null", 1);
    unit_block null_output;
    null_output.number = 6;
    null_output.statement_flags = k_dialog_flags;
    ASSERT_EQ(for__open_default(null_output), status::ok);
    ::unsetenv("FORT6");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(counts_asked(sys), 1u);

    unit_block log;
    log.h = platform::open_file("log.txt", platform::open_mode::read_write_create).h;
    log.disk_file = true;
    ASSERT_EQ(for__write_output(&log, "r\r\n", 3), 3);
    // Nor does one to /dev/null, where FORT6 sends the console output.
    ASSERT_EQ(for__write_output(&null_output, "r\r", 2), 2);
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "333");
    EXPECT_EQ(counts_asked(sys), 1u);

    ASSERT_EQ(for__write_output(nullptr, "x", 1), 1);
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "4444");
    EXPECT_EQ(counts_asked(sys), 2u);
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "55555");
    EXPECT_EQ(counts_asked(sys), 2u);
    EXPECT_EQ(sys.standard_input().peeks.size(), 1u);
    platform::close_file(log.h);
    for__close_proc(null_output, false);
}

TEST(Peeking, AnotherBlockOnStandardInputReadsTheNextLine) {
    fake::system sys(source_kind::peekable_pipe, "1\n2\n3\n4\n");
    unit_block& u = connect_unit_5();
    ASSERT_EQ(for__get_su(u), status::ok);
    {
        unit_block other;
        other.number = fake::k_input_unit;
        ASSERT_EQ(connect_console_block(other, "CONIN$", carriage_control::undecided), status::ok);
        ASSERT_EQ(for__get_su(other), status::ok);
        EXPECT_EQ(current_record(other), "2");
        for__close_proc(other, false);
    }
    ASSERT_EQ(for__get_su(u), status::ok);
    EXPECT_EQ(current_record(u), "3");
    EXPECT_EQ(sys.standard_input().offset, 6u);
}

class NamedInput : public ::testing::Test {
  protected:
    void SetUp() override { setenv("FORT5", "input.dat", 1); }
    void TearDown() override { unsetenv("FORT5"); }
};

TEST_F(NamedInput, FileIsReadInWholeBuffersAndItsLastLineMended) {
    fake::system sys(source_kind::terminal);
    fake::input_stream& file =
        sys.add_input_file("input.dat", source_kind::regular_file, "a\nb\r\nc");
    unit_block& u = connect_unit_5();
    EXPECT_EQ(u.name, "input.dat");
    const taken t = take_all(u);
    EXPECT_EQ(t.records, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.end, status::end_of_file);
    ASSERT_FALSE(file.requests.empty());
    EXPECT_EQ(file.requests[0], u.buffer.size());
}

TEST_F(NamedInput, PipeWaitsForTheLineEndAfterAShortRead) {
    fake::system sys(source_kind::terminal);
    fake::input_stream& fifo = sys.add_input_file("input.dat", source_kind::pipe, "30 90\n");
    fifo.breaks = {2};
    unit_block& u = connect_unit_5();
    const taken t = take_all(u);
    EXPECT_EQ(t.records, std::vector<std::string>{"30 90"});
    EXPECT_GE(fifo.requests.size(), 2u);
}

TEST_F(NamedInput, BrokenPipeOnANamedFileIsErrorDuringRead) {
    fake::system sys(source_kind::terminal);
    fake::input_stream& fifo = sys.add_input_file("input.dat", source_kind::pipe, "1\n");
    fifo.fail_from = 0;
    fifo.read_error = EPIPE;
    unit_block& u = connect_unit_5();
    EXPECT_EQ(for__get_su(u), status::read_error);
}

// Reports without the traceback, and the pair the reads store into.
class Reported : public fake::reported {
  protected:
    float beamw_ = 0;
    float theta_ = 0;
};

// The line feed a console record owes goes out before the typed line is read, once.
class OwedLineFeed : public Reported {
  protected:
    static void write_result() {
        control_block cb;
        const arg_slot result[] = {value_slot(5.64f)};
        for_write_seq_fmt(cb, 6, k_dialog_flags, dialog::k_real_value_end.data(), result,
                          dialog::FMTRES.data());
    }
    static void write_prompt() {
        control_block cb;
        for_write_seq_fmt(cb, 6, k_dialog_flags, dialog::k_no_items_end.data(), nullptr,
                          dialog::FMTASK.data());
    }
};

TEST_F(OwedLineFeed, IsWrittenExactlyOnceBeforeTheRead) {
    fake::system sys(source_kind::terminal, "30 90\n1 2\n");
    const std::uint32_t ended = fake::run([&] {
        write_result();
        EXPECT_EQ(sys.written(platform::k_stdout), "Omni pattern directivity:       5.64\r");
        fake::read_pair(beamw_, theta_);
        fake::read_pair(beamw_, theta_);
    });
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(sys.written(platform::k_stdout), "Omni pattern directivity:       5.64\r\n");
}

TEST_F(OwedLineFeed, PromptOwesNoneSoTheAnswerStaysOnItsLine) {
    fake::system sys(source_kind::terminal, "30 90\n");
    const std::uint32_t ended = fake::run([&] {
        write_prompt();
        fake::read_pair(beamw_, theta_);
    });
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(sys.written(platform::k_stdout), "Enter beamwidth, pointing (Theta) (0 terminates) ");
}

TEST_F(OwedLineFeed, RedirectedInputPaysNothing) {
    // Unit 5 reading a file has a line-feed entry of its own: the console keeps its line feed.
    fake::system sys(source_kind::regular_file, "30 90\n");
    const std::uint32_t ended = fake::run([&] {
        write_result();
        fake::read_pair(beamw_, theta_);
        EXPECT_EQ(sys.written(platform::k_stdout), "Omni pattern directivity:       5.64\r");
    });
    EXPECT_EQ(ended, 0u);
}

TEST_F(OwedLineFeed, UnwritableLineFeedIsErrorDuringWrite) {
    fake::system sys(source_kind::terminal, "30 90\n");
    const std::uint32_t ended = fake::run([&] {
        write_result();
        sys.fail_next_write(platform::k_stdout, ENOSPC);
        fake::read_pair(beamw_, theta_);
    });
    EXPECT_EQ(ended, fake::severe_status(38));
    EXPECT_EQ(sys.written(platform::k_stderr),
              "forrtl: No space left on device\r\n" + fake::report_line(38));
}

// The reports of the record failures, through the dialog's statement.
TEST_F(Reported, ReadFailureGivesTheSystemTextThenMessage39) {
    fake::system sys(source_kind::pipe, "30 90\n");
    sys.standard_input().fail_from = 0;
    sys.standard_input().read_error = EIO;
    EXPECT_EQ(fake::run([&] { fake::read_pair(beamw_, theta_); }), fake::severe_status(39));
    EXPECT_EQ(sys.written(platform::k_stderr),
              "forrtl: Input/output error\r\n" + fake::report_line(39));
}

TEST_F(Reported, BrokenPipeGivesTheSystemTextThenMessage24) {
    fake::system sys(source_kind::pipe, "30 90\n");
    sys.standard_input().fail_from = 0;
    sys.standard_input().read_error = EPIPE;
    EXPECT_EQ(fake::run([&] { fake::read_pair(beamw_, theta_); }), fake::severe_status(24));
    EXPECT_EQ(sys.written(platform::k_stderr), "forrtl: Broken pipe\r\n" + fake::report_line(24));
}

} // namespace
} // namespace omnidir
