// Lines of the files engineers have, split into fields: each delimiter, found or given, quoted
// fields, comments, decimal commas; and the dialog's log lines read back.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/delimited_fields.h"
#include "table/dialog_log.h"
#include "table/input_rows.h"

namespace omnidir::table {
namespace {

// Checks the field splitter, the delimiter detection, the row parser and the reader of log lines
// against literal lines. A split case pairs a line and a rule with the fields or the failure text
// expected, and the loop compares fields only where the split succeeded. The decimal comma test
// chains two stages: one split fills a delimited_fields, and several column picks then read rows
// from that same split. The log test classifies a line first, then hands the texts cut from it to
// unreadable_log_field.
struct split_case {
    const char* line;
    split_rule rule;
    std::vector<std::string> fields; // or, with `reason`, the split fails
    const char* reason = "";
};

// The second member tells a given delimiter from a found one, the third turns the decimal comma
// on. The second decides what happens to a line without the delimiter: "30 90" falls back to two
// fields under the found comma and stays one field under the given comma.
constexpr split_rule k_found_comma{delimiter::comma, false, false};
// With the decimal comma on, a comma belongs to its number: "10,5;90" gives 10,5 and 90.
constexpr split_rule k_found_semicolon{delimiter::semicolon, false, true};
constexpr split_rule k_found_tab{delimiter::tab, false, false};
constexpr split_rule k_found_blanks{delimiter::blanks, false, false};
constexpr split_rule k_given_comma{delimiter::comma, true, false};
constexpr split_rule k_given_blanks{delimiter::blanks, true, false};
constexpr split_rule k_decimal_comma_blanks{delimiter::blanks, false, true};

TEST(DelimitedFields, SplitsEachFormTheFilesHave) {
    const split_case cases[] = {
        {"30,90", k_found_comma, {"30", "90"}},
        {" 30 , 90 ", k_found_comma, {"30", "90"}},
        {"30,,90,", k_found_comma, {"30", "", "90", ""}},
        // A line without the file's comma is read free-form, as before.
        {"30 90", k_found_comma, {"30", "90"}},
        {"30 90", k_given_comma, {"30 90"}},
        {"10,5;90", k_found_semicolon, {"10,5", "90"}},
        {"30 90", k_found_semicolon, {"30 90"}},
        {"horn 1\t30\t\t90", k_found_tab, {"horn 1", "30", "", "90"}},
        {" a \t 30 ", k_found_tab, {"a", "30"}},
        {"30 , 90", k_found_tab, {"30", "90"}},
        {"  30 \t 90  ", k_found_blanks, {"30", "90"}},
        {"30,90", k_given_blanks, {"30,90"}},
        {"1,5 90", k_decimal_comma_blanks, {"1,5", "90"}},
        // Quotes: the delimiter, blanks and a doubled quote inside; blanks around them.
        {"\"a,b\",30", k_found_comma, {"a,b", "30"}},
        {"\"say \"\"hi\"\"\" , 30", k_found_comma, {"say \"hi\"", "30"}},
        {"\"\",30", k_found_comma, {"", "30"}},
        {"\"two words\" 30", k_found_blanks, {"two words", "30"}},
        {"\"x;y\";1", k_found_semicolon, {"x;y", "1"}},
        {"\"a,b\"c,30", k_found_comma, {}, "text after a quoted field's closing quote"},
        {"\"a\"b 30", k_found_blanks, {}, "text after a quoted field's closing quote"},
        {"\"open,30", k_found_comma, {}, "a quoted field without its closing quote"},
        // Comments: a # as the first character that is not blank; anywhere else it is text.
        {"30,90 # the first", k_found_comma, {"30", "90 # the first"}},
        {"bw,Mast #3", k_found_comma, {"bw", "Mast #3"}},
        {"\"#1\",30", k_found_comma, {"#1", "30"}},
        {"# a comment", k_found_comma, {}},
        {"  \t# a comment, indented", k_found_comma, {}},
        {"#3;30;90", k_found_semicolon, {}},
        {"  ", k_found_tab, {}},
        // A line of delimiters alone is blank, as a spreadsheet's empty row; empty fields
        // among others are fields.
        {",,,", k_found_comma, {}},
        {" , ,\"\",", k_found_comma, {}},
        {";;", k_found_semicolon, {}},
        {"\t\t", split_rule{delimiter::tab, true, false}, {}},
        {",30,", k_found_comma, {"", "30", ""}},
        // A quoted field that holds line ends: the record's lines joined by LF.
        {"\"two\nlines\",30", k_found_comma, {"two\nlines", "30"}},
        {"a;\"x\n# not a comment\";1", k_found_semicolon, {"a", "x\n# not a comment", "1"}},
    };
    for (const split_case& c : cases) {
        delimited_fields f;
        std::string reason;
        const bool ok = f.split(c.line, c.rule, reason);
        EXPECT_EQ(ok, *c.reason == '\0') << c.line;
        EXPECT_EQ(reason, c.reason) << c.line;
        if (!ok)
            continue;
        std::vector<std::string> got;
        for (std::size_t i = 0; i < f.size(); ++i)
            got.emplace_back(f[i]);
        EXPECT_EQ(got, c.fields) << c.line;
    }
}

std::vector<std::string> plain_fields_of_a_line(const std::string& line, const split_rule& rule) {
    const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    if (std::all_of(line.begin(), line.end(), is_blank))
        return {};
    char separator = 0; // 0: runs of blanks
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#')
        return {};
    if (rule.split == delimiter::semicolon)
        separator = ';';
    else if (rule.strict && rule.split == delimiter::comma)
        separator = ',';
    else if (rule.strict && rule.split == delimiter::tab)
        separator = '\t';
    else if (!rule.strict && rule.split == delimiter::tab && line.find('\t') != std::string::npos)
        separator = '\t';
    else if (!rule.strict && !rule.decimal_comma && line.find(',') != std::string::npos)
        separator = ',';
    std::vector<std::string> fields;
    if (separator == 0) {
        std::string field;
        for (const char c : line + " ") {
            if (!is_blank(c)) {
                field += c;
            } else if (!field.empty()) {
                fields.push_back(field);
                field.clear();
            }
        }
        return fields;
    }
    const auto trims = [separator](char c) { return (c == ' ' || c == '\t') && c != separator; };
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = std::min(line.find(separator, from), line.size());
        std::size_t a = from;
        std::size_t b = to;
        while (a < b && trims(line[a]))
            ++a;
        while (b > a && trims(line[b - 1]))
            --b;
        fields.push_back(line.substr(a, b - a));
        if (to == line.size())
            return fields;
        from = to + 1;
    }
}

// The rule for a line without quotes, written out plainly: no fields when the first character
// that is not blank is a #, or when there is none; the separator as the rule chooses it; the
// blanks around each field dropped (a tab is a separator, not a blank, when the tab splits), or
// runs of blanks split; no fields when every field is empty.
std::vector<std::string> plain_fields(const std::string& line, const split_rule& rule) {
    std::vector<std::string> fields = plain_fields_of_a_line(line, rule);
    if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); }))
        fields.clear();
    return fields;
}

// Lines of digits, points, every delimiter, blanks, tabs and comment marks, without quotes, under
// every rule: the fields are the plain rule's.
TEST(DelimitedFields, LinesWithoutQuotesSplitAsThePlainRuleSays) {
    constexpr char k_alphabet[] = {'1', '5', '.', ',', ';', '\t', ' ', ' ', '#', 'e', '-'};
    const split_rule rules[] = {k_found_comma,
                                k_found_semicolon,
                                k_found_tab,
                                k_found_blanks,
                                k_given_comma,
                                k_given_blanks,
                                k_decimal_comma_blanks,
                                split_rule{delimiter::tab, true, false},
                                split_rule{delimiter::comma, false, true}};
    std::uint32_t state = 2024;
    delimited_fields f;
    int failures = 0;
    for (int n = 0; n < 20000 && failures < 10; ++n) {
        std::string line;
        state = state * 1664525u + 1013904223u;
        const std::size_t length = (state >> 24) % 14;
        for (std::size_t k = 0; k < length; ++k) {
            state = state * 1664525u + 1013904223u;
            line += k_alphabet[(state >> 20) % sizeof k_alphabet];
        }
        for (const split_rule& rule : rules) {
            std::string reason;
            ASSERT_TRUE(f.split(line, rule, reason)) << line;
            std::vector<std::string> got;
            for (std::size_t i = 0; i < f.size(); ++i)
                got.emplace_back(f[i]);
            if (got != plain_fields(line, rule)) {
                ADD_FAILURE() << "'" << line << "' split at " << static_cast<int>(rule.split)
                              << (rule.strict ? " given" : " found")
                              << (rule.decimal_comma ? ", decimal comma" : "");
                ++failures;
            }
        }
    }
}

TEST(DelimitedFields, TheDelimiterFoundInTheFirstLine) {
    struct {
        const char* line;
        bool decimal_comma;
        delimiter found;
    } const cases[] = {
        {"bw;theta", false, delimiter::semicolon}, {"10,5;90", true, delimiter::semicolon},
        {"id\tbw,x", false, delimiter::tab},       {"30,90", false, delimiter::comma},
        {"1,5 90", true, delimiter::blanks},       {"30 90", false, delimiter::blanks},
        {"\"a;b\",30", false, delimiter::comma},   {"30 90 # a;b", false, delimiter::semicolon},
        {"# a;b", false, delimiter::blanks},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detect_delimiter(c.line, c.decimal_comma), c.found) << c.line;
    EXPECT_EQ(delimiter_named("semicolon"), delimiter::semicolon);
    EXPECT_EQ(delimiter_named(";"), delimiter::semicolon);
    EXPECT_EQ(delimiter_named("pipe"), std::nullopt);
}

TEST(DelimitedFields, ADecimalCommaIsReadAsThePointTheDialogReads) {
    value_memo memo;
    delimited_fields f;
    std::string reason;
    ASSERT_TRUE(f.split("10,5;4,5e1;1.234;1,2,3", k_found_semicolon, reason));
    // Zero-based columns of the beamwidth and Theta, then the number of fields a row must have.
    // The split above makes four.
    const column_pick pick{0, 1, 4};
    const input_row r = parse_fields(f, pick, true, memo);
    ASSERT_EQ(r.kind, row_kind::pair);
    // The very floats the dialog reads from "10.5" and "4.5e1".
    EXPECT_EQ(r.beamwidth, *dialog_value("10.5"));
    EXPECT_EQ(r.theta, *dialog_value("4.5e1"));
    EXPECT_EQ(r.beamwidth_text, "10,5"); // the messages show the line's own text
    const input_row point = parse_fields(f, column_pick{2, 0, 4}, true, memo);
    EXPECT_EQ(point.reason, "'1.234' holds a point, and the decimal mark is the comma");
    // Field 3 is "1,2,3", which cannot be one number with a decimal comma.
    const input_row two_commas = parse_fields(f, column_pick{3, 0, 4}, true, memo);
    EXPECT_EQ(two_commas.kind, row_kind::not_a_pair);
    // Columns 0 and 1 hold good numbers, yet the row is refused: the count has to match even when
    // the picked columns exist.
    const input_row wrong_count = parse_fields(f, column_pick{0, 1, 3}, true, memo);
    EXPECT_EQ(wrong_count.reason, "expected 3 values, as the first row has, found 4");
}

TEST(DialogLog, TheLinesOfTheDialogsLog) {
    EXPECT_TRUE(is_log_title(" Omnidirectional directivity from beamwidth"));
    // The leading blank is part of the title, so the same words without it do not match.
    EXPECT_FALSE(is_log_title("Omnidirectional directivity from beamwidth"));
    const log_line echo =
        read_log_line(" Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00");
    EXPECT_EQ(echo.kind, log_line_kind::echo);
    EXPECT_EQ(echo.beamwidth, "30.00");
    EXPECT_EQ(echo.theta, "90.00");
    const log_line wide =
        read_log_line(" Omnidirectional beamwidth: 0.00E+00 Pointing (Theta): *******");
    // Asterisks still make an echo line. Whether a field can be read back is decided afterwards,
    // from its text.
    EXPECT_EQ(wide.kind, log_line_kind::echo);
    EXPECT_EQ(unreadable_log_field(wide.beamwidth),
              "the log shows only 0.00E+00: the value was too small for its field");
    EXPECT_EQ(unreadable_log_field(wide.theta),
              "the log shows *******: the value was too wide for its field");
    // An empty answer means that the field can be read.
    EXPECT_EQ(unreadable_log_field("-12.50"), "");
    const log_line result = read_log_line(" Omni pattern directivity:       5.64");
    EXPECT_EQ(result.kind, log_line_kind::result);
    EXPECT_EQ(result.result, "5.64");
    EXPECT_EQ(read_log_line(" Supplement to Corvantis by Halbrecht").kind, log_line_kind::header);
    EXPECT_EQ(read_log_line("").kind, log_line_kind::header);
    // The echo's opening words alone are not enough: without the Theta part the line is neither
    // echo nor header.
    EXPECT_EQ(read_log_line(" Omnidirectional beamwidth: 30").kind, log_line_kind::other);
    EXPECT_EQ(read_log_line("30,90").kind, log_line_kind::other);
}

} // namespace
} // namespace omnidir::table
