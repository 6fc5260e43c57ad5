// Rows of pairs as the table tool reads them: lines of any length and ending, fields split at
// commas or blanks, comments, and why a row is not a pair.
#include <cstdio>
#include <memory>
#include <optional>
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
    const row_case cases[] = {
        {"30,90", row_kind::pair, 30, 90, ""},
        {" 30 , 90 ", row_kind::pair, 30, 90, ""},
        {"30\t90", row_kind::pair, 30, 90, ""},
        {"  30   90  ", row_kind::pair, 30, 90, ""},
        {"1d1,+.5e1", row_kind::pair, 10, 5, ""},
        {"30,90 # the first", row_kind::not_a_pair, 0, 0,
         "'90 # the first' is not a number: a # starts a comment only at the start of a line"},
        {"", row_kind::nothing, 0, 0, ""},
        {" \t ", row_kind::nothing, 0, 0, ""},
        {"# a comment", row_kind::nothing, 0, 0, ""},
        {"   # an indented comment", row_kind::nothing, 0, 0, ""},
        {",,", row_kind::nothing, 0, 0, ""},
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

TEST(InputRows, AValueWithACommaThatADecimalCommaWouldReadSaysSo) {
    value_memo memo;
    delimited_fields f;
    std::string reason;
    const split_rule semicolons{delimiter::semicolon, false, false};
    ASSERT_TRUE(f.split("78,5;90;1,2,3", semicolons, reason));
    EXPECT_EQ(parse_fields(f, column_pick{0, 1, 3}, false, memo).reason,
              "'78,5' is not a number: with a decimal comma, give --decimal-comma");
    // Two commas are no number with a decimal comma either: no hint.
    EXPECT_EQ(parse_fields(f, column_pick{2, 1, 3}, false, memo).reason, "'1,2,3' is not a number");
}

// Each record the reader gives: its first line's number and its fields, or "!" and the reason.
std::vector<std::string> records_of(const std::string& bytes, text_encoding encoding,
                                    const split_rule& rule) {
    auto f = stream_of(bytes);
    record_reader r(f.get(), encoding);
    delimited_fields fields;
    std::vector<std::string> out;
    std::string reason;
    while (r.next()) {
        std::string record = std::to_string(r.line_number()) + ":";
        if (!r.split(rule, fields, reason)) {
            out.push_back(record + "!" + reason);
            continue;
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                record += '|';
            record += fields[i];
        }
        out.push_back(record);
    }
    EXPECT_EQ(r.read_error(), 0);
    return out;
}

const split_rule k_commas{delimiter::comma, false, false};

TEST(RecordReader, AQuotedFieldHoldsLineEndsAndTheRecordIsNamedByItsFirstLine) {
    EXPECT_EQ(records_of("a,\"two\r\nlines\",b\r\n30,90\n", text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:a|two\nlines|b", "3:30|90"}));
    // Across several lines, with a doubled quote at a line's end and a # inside.
    EXPECT_EQ(records_of("\"x\n# y\"\"\nz\",1\n2,3\n", text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:x\n# y\"\nz|1", "4:2|3"}));
    // Two quoted fields, each over two lines.
    EXPECT_EQ(records_of("\"a\nb\",\"c\nd\"\n", text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:a\nb|c\nd"}));
    // Text after the closing quote fails the whole record.
    EXPECT_EQ(records_of("\"a\nb\"c,1\n5,6\n", text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:!text after a quoted field's closing quote", "3:5|6"}));
}

// The first record's delimiter is found only once the record is whole: split anew by it, the
// record takes in the lines its fields still need.
TEST(RecordReader, ARecordSplitAnewByAnotherRuleTakesInTheLinesItNeeds) {
    auto f = stream_of("\"a\nb\";\"c\nd\";e\n1;2;3\n");
    record_reader r(f.get(), text_encoding::utf8);
    delimited_fields fields;
    std::string reason;
    ASSERT_TRUE(r.next());
    EXPECT_FALSE(r.split(split_rule{delimiter::blanks, false, false}, fields, reason));
    EXPECT_TRUE(r.spans_lines());
    EXPECT_EQ(detect_delimiter(r.text(), false), delimiter::semicolon);
    ASSERT_TRUE(r.split(split_rule{delimiter::semicolon, false, false}, fields, reason)) << reason;
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], "a\nb");
    EXPECT_EQ(fields[1], "c\nd");
    EXPECT_EQ(fields[2], "e");
    EXPECT_EQ(r.line_number(), 1u);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(), "1;2;3");
    EXPECT_EQ(r.line_number(), 4u);
    EXPECT_FALSE(r.spans_lines());
}

TEST(RecordReader, AQuoteThatNeverClosesLosesNoLine) {
    // The lines the open field took in are read again, each a record of its own.
    EXPECT_EQ(records_of("1,2\n\"open,3\n4,5\n6,7\n", text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:1|2", "2:!a quoted field without its closing quote",
                                        "3:4|5", "4:6|7"}));
    // A later quote closes the field: the lines between are its text, as a spreadsheet has it.
    EXPECT_EQ(records_of("\"open,3\n4,5\",6\n", text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:open,3\n4,5|6"}));
    // Past the length limit the field is given up too, and the lines come again.
    const std::string long_line(line_reader::k_line_limit / 2 + 1, 'x');
    const std::vector<std::string> got =
        records_of("\"" + long_line + "\n" + long_line + "\n7,8\n", text_encoding::utf8, k_commas);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "1:!a quoted field without its closing quote in the first 1048576 bytes");
    EXPECT_EQ(got[1], "2:" + long_line);
    EXPECT_EQ(got[2], "3:7|8");
}

TEST(RecordReader, TheByteOrderMarkAndTheEncodings) {
    EXPECT_EQ(records_of("\xEF\xBB\xBF"
                         "bw,theta\n",
                         text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:bw|theta"}));
    // Only the first line's mark is one.
    EXPECT_EQ(records_of("a\n\xEF\xBB\xBF"
                         "b\n",
                         text_encoding::utf8, k_commas),
              (std::vector<std::string>{"1:a", "2:\xEF\xBB\xBF"
                                               "b"}));
    EXPECT_EQ(records_of("H\xF6he,\x80,\x9D\n", text_encoding::cp1252, k_commas),
              (std::vector<std::string>{"1:H\xC3\xB6he|\xE2\x82\xAC|\xC2\x9D"}));
    EXPECT_EQ(records_of("H\xF6he,\x80\n", text_encoding::latin1, k_commas),
              (std::vector<std::string>{"1:H\xC3\xB6he|\xC2\x80"}));
    // A quoted field over lines in Windows-1252: each line converted once.
    EXPECT_EQ(records_of("\"\xE4\n\xFC\",1\n", text_encoding::cp1252, k_commas),
              (std::vector<std::string>{"1:\xC3\xA4\n\xC3\xBC|1"}));
}

TEST(RecordReader, TheFirstFieldThatIsNotUtf8) {
    delimited_fields f;
    std::string reason;
    ASSERT_TRUE(f.split("30,\xC3\xA4,H\xE4he,\xFF", k_commas, reason));
    const std::optional<invalid_field> bad = first_field_not_utf8(f);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->column, 3u);
    EXPECT_EQ(bad->offset, 1u);
    EXPECT_EQ(bad->byte, 0xE4);
    ASSERT_TRUE(f.split("30,\xC3\xA4,\xE2\x82\xAC", k_commas, reason));
    EXPECT_FALSE(first_field_not_utf8(f));
}

} // namespace
} // namespace omnidir::table
