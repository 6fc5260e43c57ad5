// Splitting lines into fields.
#include "table/delimited_fields.h"

#include <array>
#include <cstdint>

namespace omnidir::table {
namespace {

// Splits one line in two stages: each field is first recorded as a piece, either a range of the
// line or the index of an unquoted string, and finish then turns the pieces into views. split
// clears the last line's pieces, cuts the comment off and picks split_at for a single separator or
// split_at_blanks for runs of blanks. A split that fails returns before finish, so it leaves no
// views. The views point into the caller's line and into strings kept here, so both must outlive
// their use.
constexpr char k_quote = '"';
constexpr char k_comment = '#';

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the line is a comment: a `#` as its first character that is not blank. A `#` anywhere
// else is text ("Mast #3").
bool is_comment(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    return i < line.size() && line[i] == k_comment;
}

// Whether `c` occurs outside quotes.
bool holds(std::string_view line, char c) {
    if (line.find(k_quote) == std::string_view::npos)
        return line.find(c) != std::string_view::npos;
    bool quoted = false;
    for (const char x : line) {
        if (x == k_quote)
            quoted = !quoted;
        else if (x == c && !quoted)
            return true;
    }
    return false;
}

char character_of(delimiter d) {
    switch (d) {
    case delimiter::comma:
        return ',';
    case delimiter::semicolon:
        return ';';
    case delimiter::tab:
        return '\t';
    case delimiter::blanks:
        break;
    }
    // Blanks have no single separator; split never uses this space, as it sends that case to
    // split_at_blanks or to another character.
    return ' ';
}

// What one pass over a line finds, for a line with no quote (the common line, which needs no
// other pass): whether it holds a comma, a tab or a byte outside ASCII.
struct line_marks {
    bool quote = false; // the line takes the long way
    bool comma = false;
    bool tab = false;
    bool high = false;
};

enum mark : std::uint8_t { k_quote_mark = 1, k_comma_mark = 2, k_tab_mark = 4, k_high_mark = 8 };

constexpr std::array<std::uint8_t, 256> k_marks = [] {
    std::array<std::uint8_t, 256> marks{};
    marks[static_cast<unsigned char>(k_quote)] = k_quote_mark;
    marks[','] = k_comma_mark;
    marks['\t'] = k_tab_mark;
    for (std::size_t b = 0x80; b < marks.size(); ++b)
        marks[b] = k_high_mark;
    return marks;
}();

line_marks marks_of(std::string_view line) {
    std::uint8_t seen = 0;
    for (const char c : line)
        seen |= k_marks[static_cast<unsigned char>(c)];
    return line_marks{(seen & k_quote_mark) != 0, (seen & k_comma_mark) != 0,
                      (seen & k_tab_mark) != 0, (seen & k_high_mark) != 0};
}

// Gives s.size() when only blanks remain, which is how split knows a line without fields.
std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && blank(s[i]))
        ++i;
    return i;
}

// The blanks around a field, when a tab is the separator itself.
std::size_t skip_spaces(std::string_view s, std::size_t i, char separator) {
    // Stopping at the separator keeps empty fields: with tabs, `a\t\tb` has three fields, the
    // middle one empty.
    while (i < s.size() && blank(s[i]) && s[i] != separator)
        ++i;
    return i;
}

} // namespace

std::optional<delimiter> delimiter_named(std::string_view name) {
    if (name == "comma" || name == ",")
        return delimiter::comma;
    if (name == "semicolon" || name == ";")
        return delimiter::semicolon;
    if (name == "tab" || name == "\t")
        return delimiter::tab;
    if (name == "blanks" || name == "space" || name == " ")
        return delimiter::blanks;
    return std::nullopt;
}

separator_line read_separator_line(std::string_view line) {
    constexpr std::string_view k_hint = "sep=";
    if (line.size() == k_hint.size() + 3 && line.front() == k_quote && line.back() == k_quote)
        line = line.substr(1, line.size() - 2);
    separator_line s;
    if (line.size() != k_hint.size() + 1 || line.substr(0, k_hint.size()) != k_hint)
        return s;
    s.is_hint = true;
    s.character = line.back();
    if (s.character != ' ')
        s.named = delimiter_named(std::string_view(&line.back(), 1));
    return s;
}

delimiter detect_delimiter(std::string_view line, bool decimal_comma) {
    if (is_comment(line))
        return delimiter::blanks;
    if (holds(line, ';'))
        return delimiter::semicolon;
    if (holds(line, '\t'))
        return delimiter::tab;
    if (!decimal_comma && holds(line, ','))
        return delimiter::comma;
    return delimiter::blanks;
}

// The range is half-open; equal ends record an empty field, which still counts.
void delimited_fields::plain(std::size_t from, std::size_t to) {
    pieces_.push_back(piece{false, from, to - from});
}

// Hands out the next string of the pool: unquoted_count_ strings serve this line, the rest wait
// for reuse. The reference holds only until the next call, which may grow the vector.
std::string& delimited_fields::quoted() {
    if (unquoted_count_ == unquoted_.size())
        unquoted_.emplace_back();
    pieces_.push_back(piece{true, unquoted_count_, 0});
    std::string& s = unquoted_[unquoted_count_++];
    s.clear();
    return s;
}

// Subtle: the views are made only once every field is known, as the strings of the quoted
// fields move while their vector grows.
void delimited_fields::finish(std::string_view line) {
    views_.clear();
    for (const piece& p : pieces_)
        views_.push_back(p.unquoted_text ? std::string_view(unquoted_[p.from])
                                         : line.substr(p.from, p.length));
    drop_if_all_empty();
}

// A line of delimiters alone (a spreadsheet's empty row, ",,,") is a blank line.
void delimited_fields::drop_if_all_empty() {
    for (const std::string_view v : views_)
        if (!v.empty())
            return;
    views_.clear();
}

// From a quote at line[i]: the quoted text into `out`, and the index past the closing quote;
// npos when the quote is never closed.
static std::size_t read_quoted(std::string_view line, std::size_t i, std::string& out) {
    for (++i; i < line.size(); ++i) {
        if (line[i] != k_quote) {
            out.push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == k_quote) {
            out.push_back(k_quote);
            // Passes the second quote of the pair, which would otherwise be taken for the closing
            // one: `"a""b"` gives `a"b`.
            ++i;
        } else {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool delimited_fields::split_at(std::string_view line, char separator, std::string& reason) {
    std::size_t i = 0;
    for (;;) {
        i = skip_spaces(line, i, separator);
        if (i < line.size() && line[i] == k_quote) {
            const std::size_t open = i;
            i = read_quoted(line, i, quoted());
            if (i == std::string_view::npos)
                return left_open(open, reason);
            i = skip_spaces(line, i, separator);
            if (i < line.size() && line[i] != separator) {
                reason = "text after a quoted field's closing quote";
                return false;
            }
        } else {
            const std::size_t end = std::min(line.find(separator, i), line.size());
            std::size_t last = end;
            while (last > i && blank(line[last - 1]) && line[last - 1] != separator)
                --last;
            plain(i, last);
            i = end;
        }
        if (i >= line.size()) {
            finish(line);
            return true;
        }
        ++i; // the separator
    }
}

bool delimited_fields::split_at_blanks(std::string_view line, std::string& reason) {
    std::size_t i = skip_blanks(line, 0);
    while (i < line.size()) {
        if (line[i] == k_quote) {
            const std::size_t open = i;
            i = read_quoted(line, i, quoted());
            if (i == std::string_view::npos)
                return left_open(open, reason);
            if (i < line.size() && !blank(line[i])) {
                reason = "text after a quoted field's closing quote";
                return false;
            }
        } else {
            std::size_t end = i;
            while (end < line.size() && !blank(line[end]))
                ++end;
            plain(i, end);
            i = end;
        }
        i = skip_blanks(line, i);
    }
    finish(line);
    return true;
}

// The fields of a line without quotes, straight into the views.
void delimited_fields::split_plain_at(std::string_view line, char separator) {
    std::size_t i = 0;
    for (;;) {
        i = skip_spaces(line, i, separator);
        std::size_t end = i;
        while (end < line.size() && line[end] != separator)
            ++end;
        std::size_t last = end;
        while (last > i && blank(line[last - 1]) && line[last - 1] != separator)
            --last;
        views_.push_back(line.substr(i, last - i));
        if (end >= line.size()) {
            drop_if_all_empty();
            return;
        }
        i = end + 1; // the separator
    }
}

void delimited_fields::split_plain_at_blanks(std::string_view line) {
    std::size_t i = skip_blanks(line, 0);
    while (i < line.size()) {
        std::size_t end = i;
        while (end < line.size() && !blank(line[end]))
            ++end;
        views_.push_back(line.substr(i, end - i));
        i = skip_blanks(line, end);
    }
}

bool delimited_fields::left_open(std::size_t quote, std::string& reason) {
    open_quote_ = quote;
    reason = "a quoted field without its closing quote";
    return false;
}

bool delimited_fields::split(std::string_view line, const split_rule& rule, std::string& reason) {
    pieces_.clear();
    views_.clear();
    unquoted_count_ = 0;
    open_quote_ = std::string_view::npos;
    if (is_comment(line) || skip_blanks(line, 0) == line.size()) {
        high_bytes_ = false;
        return true; // blank, or a comment: no field at all
    }
    const char separator = character_of(rule.split);
    const line_marks m = marks_of(line);
    high_bytes_ = m.high;
    // The common line, without quotes, in one pass and the split; the same choices as below.
    if (!m.quote) {
        if (rule.split == delimiter::semicolon || (rule.strict && rule.split != delimiter::blanks))
            split_plain_at(line, separator);
        else if (rule.strict)
            split_plain_at_blanks(line);
        else if (rule.split == delimiter::tab && m.tab)
            split_plain_at(line, '\t');
        else if (!rule.decimal_comma && m.comma)
            split_plain_at(line, ',');
        else
            split_plain_at_blanks(line);
        return true;
    }
    if (rule.split == delimiter::semicolon || (rule.strict && rule.split != delimiter::blanks))
        return split_at(line, separator, reason);
    if (rule.strict)
        return split_at_blanks(line, reason);
    if (rule.split == delimiter::tab && holds(line, '\t'))
        return split_at(line, '\t', reason);
    if (!rule.decimal_comma && holds(line, ','))
        return split_at(line, ',', reason);
    return split_at_blanks(line, reason);
}

} // namespace omnidir::table
