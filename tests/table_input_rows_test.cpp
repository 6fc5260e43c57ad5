// Rows of pairs as the table tool reads them: lines of any length and ending, fields split at
// commas or blanks, comments, and why a row is not a pair.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/input_rows.h"

namespace omnidir::table {
namespace {

// Checks the line reader and the row parser, each on its own. The reader's tests put bytes into a
// temporary file, which this deleter closes, and pull lines until none is left, or step by step
// where the cut flag and the line number matter. The parser's tests hand lines straight to
// parse_row with a value_memo and compare the kind, the reason and, for pairs, the two numbers.
struct closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The temporary file is opened in binary mode, so a CR LF pair reaches the reader unchanged. The
// rewind is needed between writing and reading the same stream.
std::unique_ptr<std::FILE, closer> stream_of(const std::string& bytes) {
    std::unique_ptr<std::FILE, closer> f(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

std::vector<std::string> lines_of(const std::string& bytes) {
    auto f = stream_of(bytes);
    line_reader r(f.get());
    std::vector<std::string> out;
    while (auto line = r.next())
        out.emplace_back(*line);
    // The loop ends at the end of the file and on a failed read alike; this check tells them
    // apart.
    EXPECT_EQ(r.read_error(), 0);
    return out;
}

TEST(InputRows, LinesEndInLineFeedOrCarriageReturnLineFeed) {
    // The last line counts without a line feed, while a final line feed opens no further line:
    // "\n" is one empty line, not two.
    EXPECT_EQ(lines_of("a\nb\r\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(lines_of(""), std::vector<std::string>{});
    EXPECT_EQ(lines_of("\n"), std::vector<std::string>{""});
    // A CR elsewhere is data.
    EXPECT_EQ(lines_of("a\rb\n"), std::vector<std::string>{"a\rb"});
}

TEST(InputRows, LinesLongerThanABlockComeWhole) {
    // Longer than three blocks, so the line has to be joined from several.
    const std::string longer(3 * line_reader::k_block + 17, 'x');
    EXPECT_EQ(lines_of("1,2\n" + longer + "\n3,4\n"),
              (std::vector<std::string>{"1,2", longer, "3,4"}));
}

TEST(InputRows, ALinePastTheLimitIsCutAndTheNextOneIsRead) {
    // The 5000 characters past the limit have to be dropped up to the line feed. Otherwise they
    // would come back as a line of their own, ahead of "3,4".
    const std::string huge(line_reader::k_line_limit + 5000, '7');
    auto f = stream_of("1,2\n" + huge + "\n3,4\n");
    line_reader r(f.get());
    ASSERT_EQ(r.next(), "1,2");
    const auto cut = r.next();
    ASSERT_TRUE(cut);
    EXPECT_TRUE(r.cut());
    EXPECT_EQ(cut->size(), line_reader::k_line_limit);
    EXPECT_EQ(r.line_number(), 2u);
    ASSERT_EQ(r.next(), "3,4");
    // The flag describes the line just read, so it clears again after a cut one.
    EXPECT_FALSE(r.cut());
    EXPECT_EQ(r.line_number(), 3u);
    EXPECT_FALSE(r.next());
}

struct row_case {
    const char* line;
    row_kind kind;
    float beamwidth;
    float theta;
    const char* reason;
};

TEST(InputRows, FieldsCommentsAndReasons) {
    // A row in which no field is a number is no_number, as a heading would be; one number among
    // the fields makes it not_a_pair. The count is checked before the values, so "30,90," reports
    // three values and not an empty one. Where a comma is present blanks do not separate: "30
    // 90,45" is two fields.
    const row_case cases[] = {
        {"30,90", row_kind::pair, 30, 90, ""},
        {" 30 , 90 ", row_kind::pair, 30, 90, ""},
        {"30\t90", row_kind::pair, 30, 90, ""},
        {"  30   90  ", row_kind::pair, 30, 90, ""},
        {"1d1,+.5e1", row_kind::pair, 10, 5, ""},
        {"30,90 # the first", row_kind::pair, 30, 90, ""},
        {"", row_kind::nothing, 0, 0, ""},
        {" \t ", row_kind::nothing, 0, 0, ""},
        {"# a comment", row_kind::nothing, 0, 0, ""},
        {"beamwidth,theta", row_kind::no_number, 0, 0, "'beamwidth' is not a number"},
        {"bw theta db", row_kind::no_number, 0, 0,
         "expected two values, beamwidth and Theta, found 3"},
        {"30,abc", row_kind::not_a_pair, 0, 0, "'abc' is not a number"},
        {"30,", row_kind::not_a_pair, 0, 0, "an empty value"},
        {"30", row_kind::not_a_pair, 0, 0, "expected two values, beamwidth and Theta, found 1"},
        {"30 90 120", row_kind::not_a_pair, 0, 0,
         "expected two values, beamwidth and Theta, found 3"},
        {"30,90,", row_kind::not_a_pair, 0, 0, "expected two values, beamwidth and Theta, found 3"},
        {"30 90,45", row_kind::not_a_pair, 0, 0, "'30 90' is not a number"},
        {"2*45", row_kind::no_number, 0, 0, "expected two values, beamwidth and Theta, found 1"},
        {"T,F", row_kind::no_number, 0, 0, "'T' is not a number"},
        {"1e39,5", row_kind::not_a_pair, 0, 0, "'1e39' is beyond the single-precision range"},
    };
    value_memo memo;
    for (const row_case& c : cases) {
        const input_row r = parse_row(c.line, memo);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        EXPECT_EQ(r.reason, c.reason) << c.line;
        // The zeros of the other kinds are not compared.
        if (c.kind == row_kind::pair) {
            EXPECT_EQ(r.beamwidth, c.beamwidth) << c.line;
            EXPECT_EQ(r.theta, c.theta) << c.line;
        }
    }
}

TEST(InputRows, APairKeepsTheTextsForItsMessages) {
    value_memo memo;
    const input_row r = parse_row("  3e1 ,\t360 ", memo);
    EXPECT_EQ(r.beamwidth_text, "3e1");
    EXPECT_EQ(r.theta_text, "360");
}

} // namespace
} // namespace omnidir::table
