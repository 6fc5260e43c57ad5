// Formatted character input through the dialog's own statements: the answer read into 20 cells
// of one character (a begin call, 20 transfer calls, the end call) and the file name read into
// 70 characters, from standard input served by the fake system calls.
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/unit_table.h"
#include "tests/support/dialog_reads.h"
#include "tests/support/fake_system.h"
#include "tests/support/reported.h"
#include "tests/support/run_checks.h"

namespace omnidir {
namespace {

using fake::source_kind;

// Feeds chosen bytes to the character reads and checks the stored text, the blanks added to the
// record and, at the end of input, the reported error. Each test first builds a fake::system with
// its input, then runs the reads through fake::run, which gives 0 on success. The pad count is
// taken from the input unit after the run. Buffers filled with '?' beforehand show what a read
// left alone. Two tests make two reads in one run to check where the second one starts.
std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>('A' + i % 26);
    return s;
}

// The pad count of the record the statement read.
std::size_t pad_count() {
    // Without a unit the result is SIZE_MAX, which no case expects, so the test fails instead of
    // dereferencing null.
    const unit_block* u = find_unit(fake::k_input_unit);
    return u != nullptr ? u->pad_count : SIZE_MAX;
}

using Reported = fake::reported;

// pad_count belongs to the record, not to the item: it is the field width less the characters of
// the line, and 0 once the line fills the field. FileName also takes the item's length from
// stored.
struct field_case {
    const char* name;
    std::string input;
    std::string stored;    // the item's contents afterwards
    std::size_t pad_count; // blanks the record was padded with
};

class AnswerCells : public ::testing::TestWithParam<field_case> {};

TEST_P(AnswerCells, HoldTheLineColumnByColumn) {
    const field_case& c = GetParam();
    fake::system sys(source_kind::pipe, c.input);
    std::array<char, fake::k_answer_cells> cells;
    cells.fill('?');
    ASSERT_EQ(fake::run([&] { fake::read_answer(cells); }), 0u);
    EXPECT_EQ(std::string(cells.data(), cells.size()), c.stored);
    EXPECT_EQ(pad_count(), c.pad_count);
}

// Each line is padded to 20, so yes gets 17 blanks, its CR not being counted. Ctrl-Z is stored
// here because text precedes it; alone on a line it ends the input, as the EndOfInput cases show.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerCells,
    ::testing::Values(
        field_case{"empty_line_gives_blank_cells", "\n", blanks(20), 20},
        field_case{"short_line_padded", "y\n", "y" + blanks(19), 19},
        field_case{"leading_blanks_kept", "  y\n", "  y" + blanks(17), 17},
        field_case{"line_of_exactly_twenty", letters(20) + "\n", letters(20), 0},
        field_case{"characters_after_twenty_ignored", letters(25) + "\n", letters(20), 0},
        field_case{"commas_tabs_quotes_stored", "a,b\t'c\"d\n", "a,b\t'c\"d" + blanks(12), 12},
        field_case{"crlf_line_end_not_stored", "yes\r\n", "yes" + blanks(17), 17},
        field_case{"unterminated_last_line", "no", "no" + blanks(18), 18},
        field_case{"ctrl_z_after_text_is_data", "n\x1a\n", "n\x1a" + blanks(18), 18}),
    [](const auto& p) { return std::string(p.param.name); });

class FileName : public ::testing::TestWithParam<field_case> {};

TEST_P(FileName, IsTheLineCutOrPaddedToSeventy) {
    const field_case& c = GetParam();
    fake::system sys(source_kind::regular_file, c.input);
    std::string item(c.stored.size(), '?');
    ASSERT_EQ(fake::run([&] { fake::read_text(item.data(), item.size()); }), 0u);
    EXPECT_EQ(item, c.stored);
    EXPECT_EQ(pad_count(), c.pad_count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileName,
    ::testing::Values(
        field_case{"short_name_padded", "out.txt\n", "out.txt" + blanks(63), 63},
        field_case{"long_line_cut_at_seventy", letters(80) + "\n", letters(70), 0},
        field_case{"empty_line_gives_blanks", "\n", blanks(70), 70},
        field_case{"leading_blanks_stay_in_the_name", "  log.txt\n", "  log.txt" + blanks(61), 61},
        field_case{"punctuation_stored", "a, b\t'c'.txt\r\n", "a, b\t'c'.txt" + blanks(58), 58},
        // An item shorter than the field takes the field's last characters; a longer one is
        // filled with blanks after the field.
        field_case{"short_item_takes_the_field_end", letters(75) + "\n", letters(70).substr(60), 0},
        field_case{"short_item_of_a_short_line_is_blank", "0123456789\n", blanks(10), 60},
        field_case{"long_item_blank_filled", "abc\n", "abc" + blanks(67) + blanks(10), 67}),
    [](const auto& p) { return std::string(p.param.name); });

// The first line is longer than the answer, so the name would begin with UVWXY if the rest of that
// record were not skipped.
TEST(CharacterStatements, EachTakesOneRecord) {
    fake::system sys(source_kind::regular_file, letters(25) + "\nlog.txt\n");
    std::array<char, fake::k_answer_cells> cells{};
    std::string name(fake::k_name_width, '?');
    ASSERT_EQ(fake::run([&] {
                  fake::read_answer(cells);
                  fake::read_text(name.data(), name.size());
              }),
              0u);
    EXPECT_EQ(std::string(cells.data(), cells.size()), letters(20));
    EXPECT_EQ(name, "log.txt" + blanks(63));
}

// The answer uses up the whole first line, so the 1 and 2 on it must not be taken for the pair.
TEST(CharacterStatements, FreeFormReadAfterTheAnswerStartsOnTheNextLine) {
    fake::system sys(source_kind::pipe, "y 1 2\n30 90\n");
    std::array<char, fake::k_answer_cells> cells{};
    float beamw = 0, theta = 0;
    ASSERT_EQ(fake::run([&] {
                  fake::read_answer(cells);
                  fake::read_pair(beamw, theta);
              }),
              0u);
    EXPECT_EQ(beamw, 30.0f);
    EXPECT_EQ(theta, 90.0f);
}

struct end_case {
    const char* name;
    std::string input;
};

// WithParamInterface adds only the parameter; the ::testing::Test base that TEST_P needs comes
// through Reported, and TestWithParam would bring in a second one.
class EndOfInput : public Reported, public ::testing::WithParamInterface<end_case> {};

// The cells must still hold '?' afterwards: a read that meets the end of input stores nothing, not
// even blanks.
TEST_P(EndOfInput, AtTheAnswerIsMessage24) {
    fake::system sys(source_kind::pipe, GetParam().input);
    std::array<char, fake::k_answer_cells> cells;
    cells.fill('?');
    EXPECT_EQ(fake::run([&] { fake::read_answer(cells); }), fake::severe_status(24));
    EXPECT_EQ(sys.written(platform::k_stderr), fake::report_line(24));
    EXPECT_EQ(std::string(cells.data(), cells.size()), std::string(20, '?'));
}

TEST_P(EndOfInput, AtTheFileNameIsMessage24) {
    fake::system sys(source_kind::regular_file, GetParam().input);
    std::string name(fake::k_name_width, '?');
    EXPECT_EQ(fake::run([&] { fake::read_text(name.data(), name.size()); }),
              fake::severe_status(24));
    EXPECT_EQ(sys.written(platform::k_stderr), fake::report_line(24));
    EXPECT_EQ(name, std::string(fake::k_name_width, '?'));
}

// Each input runs through both tests above. Ctrl-Z alone on a line counts as the end of input with
// either line ending.
INSTANTIATE_TEST_SUITE_P(Cases, EndOfInput,
                         ::testing::Values(end_case{"empty_input", ""},
                                           end_case{"ctrl_z_line", "\x1a\n"},
                                           end_case{"ctrl_z_crlf_line", "\x1a\r\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace omnidir
