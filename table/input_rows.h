// Pairs from a file or standard input: one pair a line, comma- or blank-separated, `#` comments,
// blank lines, a header line before the first pair. Read a block at a time, so that memory does
// not grow with the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/delimited_fields.h"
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
// same text with a point goes to the same reader. The numbers are read through `memo`.
input_row parse_fields(const delimited_fields& fields, const column_pick& pick, bool decimal_comma,
                       value_memo& memo);

// Whether no field is a number: a header, when the row comes first.
bool no_field_is_a_number(const delimited_fields& fields, bool decimal_comma, value_memo& memo);

// One free-form line of two values: a comment runs from `#` to the line end; a line with a comma
// is split at commas (the blanks around a field do not count), any other at runs of blanks and
// tabs. The row's texts are valid until the next call on the same thread, and while the line
// lives.
input_row parse_row(std::string_view line, value_memo& memo);

} // namespace omnidir::table
