// The report line, the catalog lookup, the text-mode error stream, the math report, the system
// text line and the switches of the report's output, inside a sandboxed run.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "runtime/diagnostics.h"
#include "tests/support/sandbox.h"

namespace omnidir {
namespace {

using fake::run;
using fake::sandbox;

// One row of the report-line table. The args hold at most two entries, because format_with hands
// on no more than two; fault appears in the failure output and takes no part in the comparison.
struct report_case {
    const char* fault; // what a wrong formatter would get wrong
    status s;
    std::vector<report_arg> args;
    std::string line;
};

// Spells the arguments out as a braced list for each size, since the row keeps them in a vector.
// The default branch reads args[0] and args[1], so a row with three arguments would silently lose
// the third; add a case before adding such a row.
std::string format_with(const report_case& c) {
    switch (c.args.size()) {
    case 0:
        return format_report_line(c.s, {});
    case 1:
        return format_report_line(c.s, {c.args[0]});
    default:
        return format_report_line(c.s, {c.args[0], c.args[1]});
    }
}

// The prefix comes from the top two bits of the status and the number from its low 16 bits:
// 0xC000003B has class 3 and number 0x3B, hence "severe (59)", while 0x800000C8 has class 2 and
// number 200, hence "error (200)". The lines here end in a single CR LF; the second CR seen in the
// Report tests is added when the line is written out in text mode.
TEST(ReportLine, SeverityPrefixNumberAndFilledTemplate) {
    const report_case cases[] = {
        {"severe prefix, unit and file",
         status::list_directed_syntax,
         {5, "CONIN$"},
         "forrtl: severe (59): list-directed I/O syntax error, unit 5, file CONIN$\r\n"},
        {"class 2 takes the error prefix, not warning",
         status::console_event_abort,
         {"control-C"},
         "forrtl: error (200): program aborting due to control-C event\r\n"},
        {"class 1 is info",
         status::catalog_identification,
         {},
         "forrtl: info (6): omnidir run-time message catalog, 2026\r\n"},
        {"class 0 is the bare prefix",
         status::ok,
         {},
         "forrtl (0): operation completed successfully\r\n"},
        {"a count fills %d",
         status::floating_invalid_traps,
         {3},
         "forrtl: info (297): 3 floating invalid traps\r\n"},
        {"a template without placeholders ignores the arguments",
         status::access_not_allowed,
         {66, "adir"},
         "forrtl: severe (600): access not allowed\r\n"},
        {"%lx and %ld of one value",
         status::other_exception,
         {0x1234L, 0x1234L},
         "forrtl: severe (172): Program Exception - exception code = 0x1234 (4660)\r\n"},
        {"%s before %d",
         status::internal_consistency,
         {"termination.cpp", 57},
         "forrtl: severe (8): internal consistency check failure, file termination.cpp, line "
         "57\r\n"},
        {"the quoted Unknown of a unit without a name",
         status::end_of_file,
         {66, "\"Unknown\""},
         "forrtl: severe (24): end-of-file during read, unit 66, file "
         "\"Unknown\"\r\n"},
    };
    for (const report_case& c : cases)
        EXPECT_EQ(format_with(c), c.line) << c.fault;
}

TEST(ReportLine, StatusMissingFromTheCatalogIsMessageNotFound) {
    // The number is the low 16 bits read as a signed number; the text has no CR of its own.
    EXPECT_EQ(format_report_line(static_cast<status>(0xC0001234u), {66, "x"}),
              "forrtl: severe (4660): Message not found\n");
    // 0xFFFF read as a signed 16-bit number is -1; an unsigned reading would print 65535.
    EXPECT_EQ(format_report_line(static_cast<status>(0xC000FFFFu), {}),
              "forrtl: severe (-1): Message not found\n");
    // The class is still taken from the top bits when the lookup fails: 0x80000300 is class 2, so
    // "error", and 0x0300 is 768.
    EXPECT_EQ(format_report_line(static_cast<status>(0x80000300u), {}),
              "forrtl: error (768): Message not found\n");
    // The fallback text carries its own line feed, unlike the catalog rows, which have no line
    // end. That is why the formatted lines above end in a bare LF instead of CR LF.
    EXPECT_EQ(message_template(static_cast<status>(0x00000001u)), "Message not found\n");
}

TEST(ReportLine, CatalogRowsTheProgramReaches) {
    // Templates are compared unfilled. The order of their placeholders matters as much as the
    // words, because arguments are taken by position: status 8 wants the file before the line,
    // while the unit messages want the unit number before the file.
    const struct {
        std::uint32_t code;
        const char* text;
    } rows[] = {
        {0xC0000008, "internal consistency check failure, file %s, line %d"},
        {0xC0000016, "input record too long, unit %d, file %s"},
        {0xC0000018, "end-of-file during read, unit %d, file %s"},
        {0xC000001C, "CLOSE error, unit %d, file %s"},
        {0xC000001E, "open failure, unit %d, file %s"},
        {0xC0000026, "error during write, unit %d, file %s"},
        {0xC0000027, "error during read, unit %d, file %s"},
        {0xC0000029, "insufficient virtual memory"},
        {0xC000002A, "no such device, unit %d, file %s"},
        {0xC000002B, "file name specification error, unit %d, file %s"},
        {0xC000002F, "write to READONLY file, unit %d, file %s"},
        {0xC000003B, "list-directed I/O syntax error, unit %d, file %s"},
        {0xC0000040, "input conversion error, unit %d, file %s"},
        {0x800000C8, "program aborting due to %s event"},
        {0xC00000C9, "Intel Pentium fdiv flaw detected, please update the processor"},
        {0xC0000258, "access not allowed"},
        {0xC000025A, "file not found"},
        {0xC000025B, "too many open files"},
        {0xC000009D, "Program Exception - access violation"},
        {0xC00000A9, "Program Exception - noncontinuable exception"},
        {0xC00000AA, "Program Exception - stack overflow"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(message_template(static_cast<status>(r.code)), r.text) << std::hex << r.code;
}

// The conversion does not look at what precedes a line feed, so a CR that is already there is kept
// and another is added. Skipping the insertion after an existing CR would break the CR CR LF
// ending that the report bytes below depend on.
TEST(TextMode, EveryLineFeedGetsACarriageReturnBeforeIt) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"line\r\n", "line\r\r\n"}, // a report line ends CR CR LF
        {"row\n", "row\r\n"},       {"\n\n", "\r\n\r\n"}, {"no line end", "no line end"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_mode(c.in), c.out) << c.in;
}

TEST(FillTemplate, PlaceholdersTakeTheArgumentsInOrder) {
    // Five arguments serve five placeholders, and %% yields a percent sign without using one up.
    // The value 255 under %lx comes out as ff, in lower case and without a 0x prefix.
    EXPECT_EQ(fill_template("%d|%s|%ld|%lx|%i|100%%", {-7, "x", 8L, 255L, 3}), "-7|x|8|ff|3|100%");
    // Unknown conversions and placeholders without an argument stay as they are.
    EXPECT_EQ(fill_template("%q %d %s", {1}), "%q 1 %s");
    // A percent sign as the last character has no conversion letter after it; it must be copied as
    // it stands, without reading beyond the end of the template.
    EXPECT_EQ(fill_template("ends with %", {}), "ends with %");
}

// Gives the sandboxed tests their suite name. In them, run yields the exit status when the body
// ended the run, and an empty optional when the body came back to its caller.
class Report : public sandbox {};

TEST_F(Report, SevereReportGoesToStandardErrorAndEndsWithTheStatusCode) {
    const auto ended = run([] {
        for__issue_diagnostic(status::list_directed_syntax, {5, "CONIN$"});
    });
    // The value is dereferenced on the next line, so an empty result has to stop the test here.
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0xC000003Bu); // the parent sees the low 8 bits, 59
    // Without exception information (no start-up in this process) there is no traceback.
    EXPECT_EQ(err(), "forrtl: severe (59): list-directed I/O syntax error, unit 5, file "
                     "CONIN$\r\r\n");
    EXPECT_TRUE(out().empty());
}

TEST_F(Report, ErrorClassReportReturnsToItsCaller) {
    // Starts as ok, so that the comparison below can succeed only if the call really came back and
    // delivered its status.
    status returned = status::ok;
    const auto ended = run(
        [&] { returned = for__issue_diagnostic(status::console_event_abort, {"control-BREAK"}); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(returned, status::console_event_abort);
    EXPECT_EQ(err(), "forrtl: error (200): program aborting due to control-BREAK event\r\r\n");
}

// The report opens with an empty line, and each of its line ends reaches the stream as CR CR LF.
// The exit status is 3 although the last argument is 15 here and 20 in the next test, so it does
// not follow that argument.
TEST_F(Report, MathReportBytesAndExitStatusThree) {
    const auto ended = run([] { __FF_puterr(6201, "log10: DOMAIN error", 15); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 3u);
    EXPECT_EQ(err(), "\r\r\nrun-time error M6201: MATH\r\r\n- log10: DOMAIN error\r\r\n");
}

// Number 6201 gets the letter M and the word MATH; 6300 gets the letter F and no category word
// after the number.
TEST_F(Report, MathReportOfAnotherCategoryHasLetterF) {
    const auto ended = run([] { __FF_puterr(6300, "text", 20); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 3u);
    EXPECT_EQ(err(), "\r\r\nrun-time error F6300\r\r\n- text\r\r\n");
}

// Called directly and not through run, because writing the text returns to the caller. The lines
// end in CR LF with one CR, where a report line ends with two.
TEST_F(Report, SystemTextLineIsTheSystemsOwnTextWithItsLineEnd) {
    write_system_text(ENOSPC);
    write_system_text(EPIPE);
    EXPECT_EQ(err(), "forrtl: No space left on device\r\nforrtl: Broken pipe\r\n");
}

// The switch silences the report without changing how the run ends: a severe status still ends it,
// with the full code 0xC0000018 as its status.
TEST_F(Report, DisabledDisplayWritesNothingButKeepsTheStatus) {
    set_env("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "yes");
    const auto ended = run([] { for__issue_diagnostic(status::end_of_file, {5, "CONIN$"}); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0xC0000018u);
    EXPECT_TRUE(err().empty());
}

// The switch governs the report line alone; the system's text is still written while it is on.
TEST_F(Report, DisabledDisplayLeavesTheSystemTextLine) {
    set_env("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "yes");
    write_system_text(ENOSPC);
    EXPECT_EQ(err(), "forrtl: No space left on device\r\n");
}

// The severe report ends its run and the error-class report returns, which explains the opposite
// assertions on the two runs. The log must hold both lines in order, so the second open may not
// truncate what the first one wrote.
TEST_F(Report, DiagnosticLogReceivesTheReportAlsoWithTheDisplayDisabled) {
    set_env("FOR_DIAGNOSTIC_LOG_FILE", "diag.log");
    ASSERT_TRUE(run([] { for__issue_diagnostic(status::end_of_file, {5, "CONIN$"}); }));
    set_env("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1");
    ASSERT_FALSE(run([] { for__issue_diagnostic(status::console_event_abort, {"control-C"}); }));
    const std::string first =
        "forrtl: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n";
    // Appended, in text mode, the second report after the first.
    EXPECT_EQ(sys().contents("diag.log"),
              first + "forrtl: error (200): program aborting due to control-C event\r\r\n");
    EXPECT_EQ(err(), first); // shown only while the display was on
}

TEST_F(Report, UnopenableDiagnosticLogIsPassedOver) {
    set_env("FOR_DIAGNOSTIC_LOG_FILE", "/nonexistent-directory/diag.log");
    // Makes the path refuse with ENOENT, so the log cannot be opened whatever the machine's own
    // file system holds.
    sys().add_file("/nonexistent-directory/diag.log", fake::source_kind::regular_file).refuse_all =
        ENOENT;
    // A log that cannot be opened neither ends the run nor adds a message of its own; the report
    // still reaches standard error.
    ASSERT_FALSE(run([] { for__issue_diagnostic(status::console_event_abort, {"control-C"}); }));
    EXPECT_EQ(err(), "forrtl: error (200): program aborting due to control-C event\r\r\n");
}

TEST_F(Report, IoReturnPrintsTheStoredSystemErrorFirstAndClearsIt) {
    // Lives outside the lambda and is captured by reference, so its fields can still be examined
    // once the run has ended.
    unit_block u;
    u.number = 66;
    u.named = true;
    u.name = "odd.txt";
    u.last_os_error = ELOOP;
    const auto ended = run([&] { for__io_return(io_action::none, status::open_failure, &u); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0xC000001Eu);
    EXPECT_EQ(err(), "forrtl: Too many levels of symbolic links\r\n"
                     "forrtl: severe (30): open failure, unit 66, file odd.txt\r\r\n");
    // The stored error is used up by being printed; left in place, it could be shown again with a
    // later, unrelated report on the same unit.
    EXPECT_EQ(u.last_os_error, 0);
}

// The quotation marks belong to the substituted text and not to the template: a named unit, such
// as odd.txt above, is printed without them.
TEST_F(Report, IoReturnNamesAUnitWithoutNameUnknownInQuotationMarks) {
    unit_block u;
    u.number = 66;
    const auto ended = run([&] { for__io_return(io_action::none, status::end_of_file, &u); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(err(), "forrtl: severe (24): end-of-file during read, unit 66, file "
                     "\"Unknown\"\r\r\n");
}

TEST_F(Report, StatusReturnRequestGetsTheStatusBackUnreported) {
    unit_block u;
    u.number = 66;
    // With this flag in the statement's flags even a severe status goes back to the caller, where
    // the same call without it would report and end the run.
    u.statement_flags = flag_bit::status_return;
    status returned = status::ok;
    const auto ended =
        run([&] { returned = for__io_return(io_action::none, status::write_error, &u); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(returned, status::write_error);
    EXPECT_TRUE(err().empty());
}

} // namespace
} // namespace omnidir
