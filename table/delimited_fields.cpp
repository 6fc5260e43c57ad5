// Splitting lines into fields.
#include "table/delimited_fields.h"

#include <array>
#include <cstdint>

namespace omnidir::table {
namespace {

constexpr char k_quote = '"';
constexpr char k_comment = '#';

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The line up to its comment, a `#` outside quotes.
std::string_view before_comment(std::string_view line) {
    if (line.find(k_quote) == std::string_view::npos) // the common line: memchr does it
        return line.substr(0, line.find(k_comment));
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == k_quote)
            quoted = !quoted;
        else if (line[i] == k_comment && !quoted)
            return line.substr(0, i);
    }
    return line;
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
    return ' ';
}

// What one pass over a line finds before its first `#`, for a line with no quote there (the
// common line, which needs no other pass): whether it holds a comma or a tab.
struct line_marks {
    std::size_t comment = 0; // the first `#`, or the line's length
    bool quote = false;      // a quote before it: the line takes the long way
    bool comma = false;
    bool tab = false;
};

enum mark : std::uint8_t { k_comment_mark = 1, k_quote_mark = 2, k_comma_mark = 4, k_tab_mark = 8 };

constexpr std::array<std::uint8_t, 256> k_marks = [] {
    std::array<std::uint8_t, 256> marks{};
    marks[static_cast<unsigned char>(k_comment)] = k_comment_mark;
    marks[static_cast<unsigned char>(k_quote)] = k_quote_mark;
    marks[','] = k_comma_mark;
    marks['\t'] = k_tab_mark;
    return marks;
}();

line_marks marks_of(std::string_view line) {
    std::uint8_t seen = 0;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        const std::uint8_t m = k_marks[static_cast<unsigned char>(line[i])];
        if (m == k_comment_mark)
            break;
        seen |= m;
    }
    return line_marks{i, (seen & k_quote_mark) != 0, (seen & k_comma_mark) != 0,
                      (seen & k_tab_mark) != 0};
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && blank(s[i]))
        ++i;
    return i;
}

// The blanks around a field, when a tab is the separator itself.
std::size_t skip_spaces(std::string_view s, std::size_t i, char separator) {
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

delimiter detect_delimiter(std::string_view line, bool decimal_comma) {
    line = before_comment(line);
    if (holds(line, ';'))
        return delimiter::semicolon;
    if (holds(line, '\t'))
        return delimiter::tab;
    if (!decimal_comma && holds(line, ','))
        return delimiter::comma;
    return delimiter::blanks;
}

void delimited_fields::plain(std::size_t from, std::size_t to) {
    pieces_.push_back(piece{false, from, to - from});
}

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
}

// From a quote at line[i]: the quoted text into `out`, and the index past the closing quote;
// npos when the quote is never closed.
static std::size_t read_quoted(std::string_view line, std::size_t i, std::string& out) {
    for (++i; i < line.size(); ++i) {
        if (line[i] != k_quote) {
            out.push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == k_quote) {
            out.push_back(k_quote);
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
            i = read_quoted(line, i, quoted());
            if (i == std::string_view::npos) {
                reason = "a quoted field without its closing quote";
                return false;
            }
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
            i = read_quoted(line, i, quoted());
            if (i == std::string_view::npos) {
                reason = "a quoted field without its closing quote";
                return false;
            }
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
        if (end >= line.size())
            return;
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

bool delimited_fields::split(std::string_view line, const split_rule& rule, std::string& reason) {
    pieces_.clear();
    views_.clear();
    unquoted_count_ = 0;
    // The common line, without quotes, in one pass and the split; the same choices as below.
    if (const line_marks m = marks_of(line); !m.quote) {
        line = line.substr(0, m.comment);
        if (skip_blanks(line, 0) == line.size())
            return true;
        const char separator = character_of(rule.split);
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
    line = before_comment(line);
    if (skip_blanks(line, 0) == line.size())
        return true; // blank, or only a comment: no field at all
    const char separator = character_of(rule.split);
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
