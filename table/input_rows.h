// Pairs from a file or standard input: one pair a record, comma- or blank-separated, `#` comment
// lines, blank lines, a header line before the first pair; a record is a line, or several when a
// quoted field holds line ends. Read a block at a time, so that memory does not grow with the
// file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/delimited_fields.h"
#include "table/text_encoding.h"
#include "table/value_ranges.h"

namespace omnidir::table {

// The lines of a stream, without their line ends (LF or CR LF).
class line_reader {
  public:
    explicit line_reader(std::FILE* in);
    // The next line, valid until the next call; nullopt at the end of the input or on a read
    // error. A line past the length limit comes back cut at the limit, with `cut()` set.
    std::optional<std::string_view> next();
    std::uint64_t line_number() const { return line_number_; }
    bool cut() const { return cut_; }
    // The errno of a failed read, 0 when the input simply ended.
    int read_error() const { return read_error_; }

    static constexpr std::size_t k_block = 64 * 1024;
    static constexpr std::size_t k_line_limit = 1024 * 1024;

  private:
    bool fill();
    void skip_rest_of_line();

    std::FILE* in_;
    std::vector<char> buffer_;
    std::string held_;      // a line cut at the limit
    std::size_t begin_ = 0; // the unread bytes are buffer_[begin_, end_)
    std::size_t end_ = 0;
    bool at_end_ = false;
    bool cut_ = false;
    int read_error_ = 0;
    std::uint64_t line_number_ = 0;
};

// The records of a delimited input, each as UTF-8 text with its fields: a line, or the lines a
// quoted field's line ends join (by LF), named by the line where the record starts. The first
// line's UTF-8 byte-order mark is passed over; a text in Latin-1 or Windows-1252 is converted.
// A quoted field still open at the end of the input, or past the length limit, fails its record;
// the lines it took in are then read again as records of their own, so that none is lost.
class record_reader {
  public:
    record_reader(std::FILE* in, text_encoding encoding);
    // The next line, which may begin a record; false at the end of the input or on a read error.
    bool next();
    // The line, as UTF-8 (byte-order mark removed); valid until the next call of next() or split().
    std::string_view text() const { return text_; }
    std::uint64_t line_number() const { return line_number_; }
    // The line was longer than the limit: text() holds its first k_line_limit bytes.
    bool cut() const { return cut_; }
    // The first line began with UTF-8's byte-order mark (passed over only when reading UTF-8).
    bool byte_order_mark() const { return byte_order_mark_; }
    int read_error() const { return lines_.read_error(); }
    // Splits the record that begins with the line: a quoted field left open takes in the next
    // lines until it closes. False, with `reason`, when the record cannot be split.
    bool split(const split_rule& rule, delimited_fields& fields, std::string& reason);
    // After split(): the record took in lines after its first. text() is then the whole record,
    // and split() again splits it anew, by another rule, taking in more lines where that rule
    // leaves a field open.
    bool spans_lines() const { return spans_lines_; }

  private:
    struct held_line {
        std::uint64_t number;
        std::string text;
        bool cut;
    };
    // The next line from those held to be read again, else from the input; false at the end.
    bool take_line(std::string_view& line, std::uint64_t& number, bool& cut, bool& again);
    void convert(std::string_view line, bool again, std::string& out, std::string_view& text);
    bool fail_gathered(std::string& reason, std::string message);

    line_reader lines_;
    text_encoding encoding_;
    std::vector<held_line> again_; // lines to read once more, the next one last
    held_line taken_again_;
    std::string converted_;
    std::string record_;
    std::string_view text_;
    std::vector<bool> joined_cut_; // for each line joined into record_ after the first
    std::uint64_t line_number_ = 0;
    bool cut_ = false;
    bool again_line_ = false; // the line is read again: a record of its own
    bool spans_lines_ = false;
    bool byte_order_mark_ = false;
    bool first_ = true;
};

// The first field, counted from 1, that is not UTF-8, and where in it the first wrong byte stands
// (from 0); nullopt when every field is UTF-8.
struct invalid_field {
    std::size_t column;
    std::size_t offset;
    unsigned char byte;
};
std::optional<invalid_field> first_field_not_utf8(const delimited_fields& fields);

enum class row_kind : std::uint8_t {
    nothing,    // blank or a comment
    pair,       // two numbers
    not_a_pair, // anything else; `reason` says why
    no_number,  // not a pair, and no field is a number: a header, when it comes first
};

struct input_row {
    row_kind kind = row_kind::nothing;
    float beamwidth = 0.0f;
    float theta = 0.0f;
    // As the line has it (with its decimal comma), valid as long as the fields it came from.
    std::string_view beamwidth_text;
    std::string_view theta_text;
    std::string reason;
};

// Which fields of a row are the beamwidth and Theta (from 0), and how many fields every row has.
struct column_pick {
    std::size_t beamwidth = 0;
    std::size_t theta = 1;
    std::size_t count = 2;
};

// A row from its fields. With a decimal comma, the comma of a value is read as its point: the
// same text with a point goes to the same reader. The numbers are read through `memo`. A text
// that reads as a number only with a decimal comma says so in its reason.
input_row parse_fields(const delimited_fields& fields, const column_pick& pick, bool decimal_comma,
                       value_memo& memo);

// Whether no field is a number: a header, when the row comes first.
bool no_field_is_a_number(const delimited_fields& fields, bool decimal_comma, value_memo& memo);

// One free-form line of two values: a line whose first character that is not blank is `#` is a
// comment; a line with a comma
// is split at commas (the blanks around a field do not count), any other at runs of blanks and
// tabs. The row's texts are valid until the next call on the same thread, and while the line
// lives.
input_row parse_row(std::string_view line, value_memo& memo);

} // namespace omnidir::table
