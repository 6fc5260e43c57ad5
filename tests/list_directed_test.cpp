// The free-form reader through the dialog's own statement (two reals on unit 5), fed by the fake
// system calls from a regular file, a pipe and a terminal: the bits each item holds afterwards,
// or the report the run ended with and what the items kept.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/unit_table.h"
#include "tests/support/dialog_reads.h"
#include "tests/support/fake_system.h"
#include "tests/support/run_checks.h"

namespace omnidir {
namespace {

using fake::source_kind;

// Stored in both items before the statement: a pattern no case produces.
constexpr std::uint32_t k_unchanged = 0xA5A5A5A5;

// Expected items are written as bit patterns because the tests compare bits: a float comparison
// could not tell k_0 from k_minus_0, which differ only in the sign bit.
constexpr std::uint32_t k_0 = 0x00000000;
constexpr std::uint32_t k_minus_0 = 0x80000000;
// One tenth has no exact binary form; this is the float nearest to it.
constexpr std::uint32_t k_0_1 = 0x3DCCCCCD;
constexpr std::uint32_t k_0_5 = 0x3F000000;
constexpr std::uint32_t k_1 = 0x3F800000;
// Also what a true logical value stores in a real item; a false one stores k_0.
constexpr std::uint32_t k_minus_1 = 0xBF800000;
constexpr std::uint32_t k_2 = 0x40000000;
constexpr std::uint32_t k_4 = 0x40800000;
constexpr std::uint32_t k_5 = 0x40A00000;
constexpr std::uint32_t k_7 = 0x40E00000;
constexpr std::uint32_t k_9 = 0x41100000;
constexpr std::uint32_t k_minus_15 = 0xC1700000;
constexpr std::uint32_t k_30 = 0x41F00000;
constexpr std::uint32_t k_45 = 0x42340000;
constexpr std::uint32_t k_90 = 0x42B40000;
constexpr std::uint32_t k_100 = 0x42C80000;
constexpr std::uint32_t k_30_25 = 0x41F20000;
constexpr std::uint32_t k_90_5 = 0x42B50000;
// Ten digits are more than a float holds: at this size neighbouring floats are 128 apart, and the
// stored value is 1234567936.
constexpr std::uint32_t k_ten_digits = 0x4E932C06;      // 1234567890
constexpr std::uint32_t k_ten_to_minus_18 = 0x219392EF; // 0.000000000000000001
// Overflow reports a conversion error, but the item has already received the infinity, with the
// number's sign.
constexpr std::uint32_t k_infinity = 0x7F800000;
constexpr std::uint32_t k_minus_infinity = 0xFF800000;

// One input for a statement reading two reals, with the state expected of both items and the way
// the run ends.
struct pair_case {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    std::string_view input;
    // Bits expected afterwards, on failure too: "30 x" must leave 30 in beamw and k_unchanged in
    // theta.
    std::uint32_t beamw;
    std::uint32_t theta;
    int diagnostic; // 0: the statement completes
};

// Some cases traced. In "30\n,90\n" the comma opening the second line makes the second item null,
// so the statement is complete and 90 is not used. In "30,\n,90\n" the first comma only separates,
// and the one on the next line makes the null. In "2*1*4 9" the inner count 1 replaces the 2, so 4
// is given once and 9 goes to the second item. "2147483648*5" is one past the largest 32-bit count
// and fails with 64.
const pair_case k_pair_cases[] = {
    // Separators.
    {"blank_separates", "30 90\n", k_30, k_90, 0},
    {"comma_separates", "30,90\n", k_30, k_90, 0},
    {"blanks_around_comma", "30 , 90\n", k_30, k_90, 0},
    {"tab_and_edge_blanks", "  30\t90  \n", k_30, k_90, 0},
    {"crlf_line_end", "30 90\r\n", k_30, k_90, 0},
    {"tabs_before_crlf", "30\t90\t\r\n", k_30, k_90, 0},
    {"unterminated_last_line", "30 90", k_30, k_90, 0},
    // Values over several lines.
    {"second_value_on_next_line", "30\n90\n", k_30, k_90, 0},
    {"second_value_on_unterminated_line", "30\n90", k_30, k_90, 0},
    {"comma_then_value_on_next_line", "30,\n90\n", k_30, k_90, 0},
    {"comma_opening_next_line_is_null", "30\n,90\n", k_30, k_unchanged, 0},
    {"blank_lines_before_values", "\n   \n\t\n30 90\n", k_30, k_90, 0},
    {"blank_lines_between_values", "30\n\n  \n90\n", k_30, k_90, 0},
    {"crlf_blank_lines", "\r\n30\r\n\r\n90\r\n", k_30, k_90, 0},
    // Null values.
    {"leading_comma_is_null", ",90\n", k_unchanged, k_90, 0},
    {"two_commas", ",,\n", k_unchanged, k_unchanged, 0},
    {"comma_blank_comma", ", ,\n", k_unchanged, k_unchanged, 0},
    {"double_comma_between", "30,,90\n", k_30, k_unchanged, 0},
    // Repeat forms.
    {"count_asterisk_value", "2*45\n", k_45, k_45, 0},
    {"surplus_repetition_discarded", "3*7\n", k_7, k_7, 0},
    {"count_asterisk_nulls", "2*\n", k_unchanged, k_unchanged, 0},
    {"blank_after_asterisk_makes_nulls", "2* 45\n", k_unchanged, k_unchanged, 0},
    {"zero_count_is_one_value", "0*5 7\n", k_5, k_7, 0},
    {"most_negative_count_is_one_value", "-2147483648*5 7\n", k_5, k_7, 0},
    {"largest_count", "2147483647*5\n", k_5, k_5, 0},
    {"count_beyond_32_bits", "2147483648*5\n", k_unchanged, k_unchanged, 64},
    {"count_not_an_integer", "1.5*2\n", k_unchanged, k_unchanged, 64},
    {"asterisk_without_count", "*5\n", k_unchanged, k_unchanged, 59},
    {"nested_repeat_last_count_governs", "2*1*4 9\n", k_4, k_9, 0},
    // The slash.
    {"slash_after_value", "30/\n", k_30, k_unchanged, 0},
    {"slash_after_blank", "30 /\n", k_30, k_unchanged, 0},
    {"slash_alone", "/\n", k_unchanged, k_unchanged, 0},
    // Numbers.
    {"exponent_e", "1e2 45\n", k_100, k_45, 0},
    {"exponent_d_waits_for_next_line", "1d2\n45\n", k_100, k_45, 0},
    {"exponent_q", "1q2 45\n", k_100, k_45, 0},
    {"signs_and_points", "+.5 -1.5e+1\n", k_0_5, k_minus_15, 0},
    {"sign_starts_exponent", "1+2 5\n", k_100, k_5, 0},
    {"letter_without_exponent", "1e 5\n", k_1, k_5, 0},
    {"tenth", "0.1 .5\n", k_0_1, k_0_5, 0},
    {"underflow_is_zero", "1e-50 45\n", k_0, k_45, 0},
    {"negative_zero", "-0 45\n", k_minus_0, k_45, 0},
    // Plain decimals next to the forms they resemble: where one stops being plain, and what
    // a plain value leaves for the next item to find.
    {"plain_decimals", "30.25 90.50\n", k_30_25, k_90_5, 0},
    {"plain_then_comma_then_repeat", "30, 2*5\n", k_30, k_5, 0},
    {"plain_then_blank_comma_blank", "30\t,\t90\n", k_30, k_90, 0},
    {"plain_then_comma_at_line_end", "30,\n,90\n", k_30, k_unchanged, 0},
    {"plain_then_asterisk_is_a_count", "30* 45\n", k_unchanged, k_unchanged, 0},
    {"plain_then_right_parenthesis", "30) 45\n", k_30, k_unchanged, 59},
    {"plain_then_letter", "30x 45\n", k_unchanged, k_unchanged, 59},
    {"ten_significant_digits", "1234567890 45\n", k_ten_digits, k_45, 0},
    {"nineteen_digits_of_leading_zeros", "0000000000000000030 90\n", k_30, k_90, 0},
    {"eighteen_decimals", "0.000000000000000001 45\n", k_ten_to_minus_18, k_45, 0},
    {"twenty_digits", "00000000000000000030 90\n", k_30, k_90, 0},
    {"point_then_digit", "+5. -.5\n", k_5, 0xBF000000, 0},
    // Logical values.
    {"logical_letters", "T F\n", k_minus_1, k_0, 0},
    {"logical_with_point", ".true. 5\n", k_minus_1, k_5, 0},
    {"word_beginning_with_f", "fifty 5\n", k_0, k_5, 0},
    // Parenthesised pairs.
    {"pair_gives_its_real_part", "(30,2) 45\n", k_30, k_45, 0},
    {"blank_inside_pair", "(30, 2) 45\n", k_30, k_unchanged, 59},
    {"signed_exponent_inside_pair", "(30,2e-1) 45\n", k_30, k_unchanged, 59},
    {"second_left_parenthesis", "((30,2) 45\n", k_unchanged, k_unchanged, 59},
    {"right_parenthesis_alone", ") 45\n", k_unchanged, k_unchanged, 59},
    // Syntax errors: the rejected item keeps its value.
    {"letters", "abc\n", k_unchanged, k_unchanged, 59},
    {"letter_as_second_value", "30 x\n", k_30, k_unchanged, 59},
    {"second_point", "1.2.3\n", k_unchanged, k_unchanged, 59},
    {"second_exponent", "1e5e5\n", k_unchanged, k_unchanged, 59},
    {"sign_without_digit", "5-\n", k_unchanged, k_unchanged, 59},
    {"point_alone", ".\n", k_unchanged, k_unchanged, 59},
    {"two_signs", "++5\n", k_unchanged, k_unchanged, 59},
    {"exponent_without_digit", "e5\n", k_unchanged, k_unchanged, 59},
    {"two_crs_leave_one_in_the_token", "30 90\r\r\n", k_30, k_unchanged, 59},
    // Conversion errors: the item holds the conversion's result, or is unchanged for a string.
    {"quoted_string", "'30' 45\n", k_unchanged, k_unchanged, 64},
    {"quoted_second_value", "30 \"90\"\n", k_30, k_unchanged, 64},
    {"overflow_stores_infinity", "1e39 45\n", k_infinity, k_unchanged, 64},
    {"negative_overflow", "-1e39 45\n", k_minus_infinity, k_unchanged, 64},
    {"overflow_as_second_value", "30 1e39\n", k_30, k_infinity, 64},
    {"characters_after_number_store_zero", "15e3.2 1\n", k_0, k_unchanged, 64},
    {"sign_after_exponent_digit", "1e2+3 1\n", k_0, k_unchanged, 64},
    // End of input.
    {"empty_input", "", k_unchanged, k_unchanged, 24},
    {"only_blank_lines", "   \n\n\t\n", k_unchanged, k_unchanged, 24},
    {"end_before_second_value", "30\n", k_30, k_unchanged, 24},
    {"ctrl_z_line", "\x1a\n", k_unchanged, k_unchanged, 24},
    {"ctrl_z_line_before_second_value", "30\n\x1a\r\n", k_30, k_unchanged, 24},
    {"quoted_string_open_at_end", "'30\n45\n", k_unchanged, k_unchanged, 24},
    {"ctrl_z_after_text_is_data", "30\x1a 90\n", k_unchanged, k_unchanged, 59},
};

// The parameter pairs a kind of input source with a case, so each test sees one combination.
class FreeFormPair : public ::testing::TestWithParam<std::tuple<source_kind, pair_case>> {
  protected:
    // Runs before the test body, so the variable is already set when the statement fails; the body
    // compares the whole of standard error with a single report line.
    void SetUp() override { setenv("FOR_DISABLE_STACK_TRACE", "1", 1); }
    // Removes the variable again, so tests outside this fixture do not inherit it from the
    // process.
    void TearDown() override { unsetenv("FOR_DISABLE_STACK_TRACE"); }
};

// Runs one statement on one source, then checks the items, the run's ending status and standard
// error together.
TEST_P(FreeFormPair, StoresTheBitsOrReportsTheFailure) {
    const auto& [kind, c] = GetParam();
    // Built before the run, since the statement takes its input from this object, and kept to the
    // end, since its record of standard error is read afterwards.
    fake::system sys(kind, std::string(c.input));
    // Both items start with the marker pattern, which is how a null value or a rejected item can
    // be told from a stored one.
    float beamw = std::bit_cast<float>(k_unchanged);
    float theta = std::bit_cast<float>(k_unchanged);
    // The status comes back as a value even when the statement ends the run, so the items can
    // still be inspected after a failure.
    const std::uint32_t ended = fake::run([&] { fake::read_pair(beamw, theta); });

    // Checked before looking at the outcome: an item stored ahead of the failure keeps its value,
    // as 30 does in "30,2e-1" within parentheses.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(beamw), c.beamw) << std::hex;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(theta), c.theta) << std::hex;
    if (c.diagnostic == 0) {
        EXPECT_EQ(ended, 0u);
        // A statement that completes must also be silent.
        EXPECT_EQ(sys.written(platform::k_stderr), "");
    } else {
        // The case's number decides both the ending status and the text of the report, so the two
        // cannot disagree unnoticed.
        EXPECT_EQ(ended, fake::severe_status(c.diagnostic));
        EXPECT_EQ(sys.written(platform::k_stderr), fake::report_line(c.diagnostic));
        // The run's end closed every unit.
        EXPECT_EQ(find_unit(fake::k_input_unit), nullptr);
    }
}

// Crosses the whole table with four sources: the result must not depend on how the bytes arrive. A
// case added to the table therefore adds four tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeFormPair,
    ::testing::Combine(::testing::Values(source_kind::regular_file, source_kind::pipe,
                                         source_kind::peekable_pipe, source_kind::terminal),
                       ::testing::ValuesIn(k_pair_cases)),
    [](const auto& p) {
        // The source goes in front because case names are unique only within one source: "30 90"
        // on a pipe and on a terminal share theirs.
        return kind_name(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
    });

// Two statements in one run: what the first leaves of its record never reaches the second.
struct next_statement_case {
    const char* name;
    std::string_view input;
    // Bits expected in the four items, the first statement's two and then the second's.
    std::uint32_t first_beamw, first_theta, second_beamw, second_theta;
};

// In "3*7" the third 7 has no item left and is dropped, so the second statement starts at "1 2".
// In "30\n,90\n1 2\n" the first statement has taken two records, and the second begins on the
// third. The open quote in "30 90 'x" comes after both items are filled; were it scanned, the
// string would run on into the next record.
const next_statement_case k_next_statement_cases[] = {
    {"values_beyond_the_items_ignored", "30 90 120\n1 2\n", k_30, k_90, k_1, k_2},
    {"leftover_repetitions_discarded", "3*7\n1 2\n", k_7, k_7, k_1, k_2},
    {"value_after_null_comma_ignored", "30\n,90\n1 2\n", k_30, k_unchanged, k_1, k_2},
    {"values_after_slash_ignored", "30/ 5\n1 2\n", k_30, k_unchanged, k_1, k_2},
    {"ignored_string_not_scanned", "30 90 'x\n1 2\n", k_30, k_90, k_1, k_2},
    {"crlf_records", "30 90 7\r\n1 2\r\n", k_30, k_90, k_1, k_2},
};

class NextStatement : public ::testing::TestWithParam<next_statement_case> {};

TEST_P(NextStatement, StartsOnANewRecord) {
    const next_statement_case& c = GetParam();
    fake::system sys(source_kind::regular_file, std::string(c.input));
    // The first two belong to the first statement, the last two to the second.
    float v[4];
    for (float& x : v)
        x = std::bit_cast<float>(k_unchanged);
    // Both statements read from the same fake system in one run, so the second continues from
    // wherever the first left the input.
    const std::uint32_t ended = fake::run([&] {
        fake::read_pair(v[0], v[1]);
        fake::read_pair(v[2], v[3]);
    });
    // One status covers both statements, so a failure in either shows here.
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(v[0]), c.first_beamw);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(v[1]), c.first_theta);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(v[2]), c.second_beamw);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(v[3]), c.second_theta);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextStatement, ::testing::ValuesIn(k_next_statement_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A reader that called itself for each count would need 200000 nested calls for this line. Each
// inner count replaces the one before it, leaving a single 5 for the first item and the 7 for the
// second.
TEST(FreeFormStatement, DeeplyNestedRepeatFormsDoNotExhaustTheStack) {
    std::string line;
    for (int i = 0; i < 200000; ++i)
        line += "1*";
    fake::system sys(source_kind::regular_file, line + "5 7\n");
    float beamw = 0, theta = 0;
    // Stops the test if the run failed, as the items would then say nothing about the repeat
    // forms.
    ASSERT_EQ(fake::run([&] { fake::read_pair(beamw, theta); }), 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(beamw), k_5);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(theta), k_7);
}

TEST(FreeFormStatement, CountsEveryRecordItTakes) {
    // Five records: an empty one, one of blanks, 30, another empty one, and 90. The blank ones
    // give no value but are taken all the same.
    fake::system sys(source_kind::pipe, "\n  \n30\n\n90\n");
    float beamw = 0, theta = 0;
    ASSERT_EQ(fake::run([&] { fake::read_pair(beamw, theta); }), 0u);
    // After a run that completes, the unit is still connected and its block can be inspected; the
    // failing cases above expect a null pointer here.
    const unit_block* u = find_unit(fake::k_input_unit);
    ASSERT_NE(u, nullptr);
    // Connected with a count of 1, then five records taken.
    EXPECT_EQ(u->record_count, 1 + 5);
}

// With the status-return flag a syntax error comes back as the statement's result, while end of
// input still ends the run.
TEST(FreeFormStatement, StatusReturnGivesBackASyntaxErrorButNotEndOfFile) {
    // A single record: the first statement uses it up on the error, so the second finds the end of
    // the input.
    fake::system sys(source_kind::pipe, "abc\n");
    float beamw = 0, theta = 0;
    // Starts as ok, so the syntax error checked below must have come from the statement.
    status s = status::ok;
    // Adds the one flag to the dialog's own, leaving the rest of the statement's behaviour as the
    // dialog has it.
    const std::uint32_t flags = k_dialog_flags | flag_bit::status_return;
    // An ending status of 0 shows that the run went on after the error.
    EXPECT_EQ(fake::run([&] { s = fake::read_pair(beamw, theta, flags); }), 0u);
    EXPECT_EQ(s, status::list_directed_syntax);
    // A status handed back to the caller must not be reported on standard error as well.
    EXPECT_EQ(sys.written(platform::k_stderr), "");
    // The unit was released: the next statement may take it; at end of input it reports.
    EXPECT_EQ(fake::run([&] { fake::read_pair(beamw, theta, flags); }), fake::severe_status(24));
}

} // namespace
} // namespace omnidir
