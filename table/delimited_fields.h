// The fields of one line of a file of pairs: split at commas, semicolons, tabs or runs of blanks,
// with quoted fields as spreadsheets write them (a quoted field may hold the delimiter, and a
// doubled quote stands for one). Used by the table tool's reading of its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace omnidir::table {

enum class delimiter : std::uint8_t { comma, semicolon, tab, blanks };

// "comma" or ",", "semicolon" or ";", "tab", "blanks" or "space".
std::optional<delimiter> delimiter_named(std::string_view name);

// The delimiter of a whole input, from its first line that is not blank or a comment (the header,
// when there is one): a semicolon, else a tab, else a comma, else blanks. With a decimal comma the
// comma is a digit, never the delimiter.
delimiter detect_delimiter(std::string_view line, bool decimal_comma);

// A spreadsheet's hint in a file's first line, "sep=;" (quoted or not): the delimiter it names.
struct separator_line {
    bool is_hint = false;           // the line is such a hint
    std::optional<delimiter> named; // none: it names a character that is no delimiter here
    char character = 0;
};
separator_line read_separator_line(std::string_view line);

// How every line of one input is split.
struct split_rule {
    delimiter split = delimiter::blanks;
    // Given on the command line: every line is split at it. Found in the first line: a line that
    // holds no such delimiter is split as a free-form line is, at commas when it has one (and the
    // comma is no decimal comma), else at blanks; a semicolon file is always split at semicolons.
    bool strict = false;
    bool decimal_comma = false;
};

// The fields of the last line split. A line whose first character that is not blank is a `#` is
// a comment, and so has no fields, as has a blank line or one of delimiters alone (",,,"); a `#`
// anywhere else is text. The blanks around a field do not count. A quoted field may hold line
// ends: the "line" is then the whole record, its lines joined by LF.
class delimited_fields {
  public:
    // False, with `reason` set, when a quoted field is not closed or text follows its close.
    bool split(std::string_view line, const split_rule& rule, std::string& reason);
    // After a split that failed: where the quote stands that opens a field the line does not
    // close (a record that goes on in the next line); npos for any other failure.
    std::size_t open_quote() const { return open_quote_; }
    // Whether the line split holds a byte outside ASCII: only then can a field be other than
    // UTF-8.
    bool high_bytes() const { return high_bytes_; }
    std::size_t size() const { return views_.size(); }
    // Valid until the next split, and while the line split lives.
    std::string_view operator[](std::size_t i) const { return views_[i]; }

  private:
    // A field: a piece of the line, or a quoted field's text, unquoted into its own string.
    struct piece {
        bool unquoted_text = false;
        std::size_t from = 0; // in the line, or the index of the string
        std::size_t length = 0;
    };
    void plain(std::size_t from, std::size_t to);
    std::string& quoted();
    bool split_at(std::string_view line, char separator, std::string& reason);
    bool split_at_blanks(std::string_view line, std::string& reason);
    void split_plain_at(std::string_view line, char separator);
    void split_plain_at_blanks(std::string_view line);
    void finish(std::string_view line);
    void drop_if_all_empty();
    bool left_open(std::size_t quote, std::string& reason);

    // Reused from line to line: no allocation once warm.
    std::vector<piece> pieces_;
    std::vector<std::string> unquoted_;
    std::size_t unquoted_count_ = 0;
    std::vector<std::string_view> views_;
    std::size_t open_quote_ = std::string_view::npos;
    bool high_bytes_ = false;
};

} // namespace omnidir::table
