// Reading a pattern table.
#include "table/pattern_file.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include "table/input_rows.h"

namespace omnidir::table {
namespace {

constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

// A number of the file as a double: an optional sign, digits with a point (or the decimal
// comma), an optional exponent. Infinities and not-a-numbers are no numbers here.
std::optional<double> number_of(std::string_view text, bool decimal_comma) {
    // A copy, because the decimal comma is rewritten in place and std::from_chars knows only the
    // point.
    std::string copy(text);
    // With a decimal comma a point is refused rather than skipped: "5,64" becomes 5.64, but
    // "1.234,5" is no number.
    if (decimal_comma) {
        for (char& c : copy) {
            if (c == ',')
                c = '.';
            else if (c == '.')
                return std::nullopt;
        }
    }
    std::string_view s = copy;
    // std::from_chars takes no leading plus sign.
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty() || !(s[0] == '-' || s[0] == '.' || (s[0] >= '0' && s[0] <= '9')))
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "12dB" stops at the "d" and is refused, as is a value out of
    // a double's range such as 1e999.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

bool is_column_number(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The chosen columns from the first row, or a message.
std::string choose_columns(const pattern_request& r, const delimited_fields& first, bool header,
                           std::vector<std::size_t>& chosen) {
    chosen.clear();
    const std::size_t count = first.size();
    if (r.columns.empty()) {
        if (count != 2 && count != 3)
            return "a pattern has two columns (angle, level) or three (theta, phi, level), not " +
                   std::to_string(count) + "; choose them with --columns";
        for (std::size_t i = 0; i < count; ++i)
            chosen.push_back(i);
        return std::string();
    }
    // The order asked for is kept in `chosen`: read_pattern takes the first as the angle and the
    // last as the level, wherever they stand in the file.
    for (const std::string& wanted : r.columns) {
        // Digits alone mean a position, even when a header has the same text as a name.
        if (is_column_number(wanted)) {
            // More than nine digits become 0, which the next check refuses, so std::stoul cannot
            // throw for a huge number.
            const std::size_t number = wanted.size() > 9 ? 0 : std::stoul(wanted);
            if (number == 0 || number > count)
                return "--columns: no column " + wanted + " in rows of " + std::to_string(count) +
                       " columns";
            chosen.push_back(number - 1);
            continue;
        }
        if (!header)
            return "--columns: the first row is no header, so '" + wanted + "' names nothing";
        std::size_t i = 0;
        // When two headers share a name, the leftmost is taken.
        while (i < count && first[i] != wanted)
            ++i;
        if (i == count)
            return "--columns: no column named '" + wanted + "' in the header";
        chosen.push_back(i);
    }
    // Compares positions, not the texts given, so "1" together with the name of column 1 is caught
    // too.
    for (std::size_t i = 0; i < chosen.size(); ++i)
        for (std::size_t j = i + 1; j < chosen.size(); ++j)
            if (chosen[i] == chosen[j])
                return "--columns: a column is named twice";
    return std::string();
}

} // namespace

// One pass over the lines: the first line with fields settles the delimiter, the header and the
// columns, and every later row is read by those choices. The first bad line ends the reading, and
// no partial table is returned.
std::optional<pattern_table> read_pattern(std::FILE* in, const std::string& name,
                                          const pattern_request& r, std::string& message,
                                          bool& usage) {
    usage = false;
    line_reader lines(in);
    delimited_fields fields;
    split_rule rule{delimiter::blanks, r.split.has_value(), r.decimal_comma};
    std::vector<std::size_t> chosen;
    pattern_table table;
    bool begun = false;
    std::string reason;
    for (;;) {
        const std::optional<std::string_view> line = lines.next();
        if (!line)
            break;
        const std::string at = name + ":" + std::to_string(lines.line_number()) + ": ";
        if (lines.cut()) {
            message = at + "the line is longer than " + std::to_string(line_reader::k_line_limit) +
                      " bytes";
            return std::nullopt;
        }
        std::string_view text = *line;
        if (lines.line_number() == 1 &&
            text.substr(0, k_byte_order_mark.size()) == k_byte_order_mark)
            text.remove_prefix(k_byte_order_mark.size());
        // Found anew for each line until one has fields, so leading lines without any do not fix
        // the delimiter.
        if (!begun)
            rule.split = r.split ? *r.split : detect_delimiter(text, r.decimal_comma);
        reason.clear();
        if (!fields.split(text, rule, reason)) {
            message = at + reason;
            return std::nullopt;
        }
        if (fields.size() == 0)
            continue;
        bool header = false;
        // A header is a first row in which no field is a number; a single number makes it data,
        // and its chosen fields must then all parse.
        if (!begun) {
            header = true;
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (number_of(fields[i], r.decimal_comma))
                    header = false;
            if (const std::string wrong = choose_columns(r, fields, header, chosen);
                !wrong.empty()) {
                message = at + wrong;
                usage = !r.columns.empty();
                return std::nullopt;
            }
            // Reached only with --columns, as the default choice is already two or three. It also
            // keeps the loop below within values[3].
            if (chosen.size() != 2 && chosen.size() != 3) {
                message = "--columns: give two columns (angle, level) or three (theta, phi, "
                          "level)";
                usage = true;
                return std::nullopt;
            }
            table.grid = chosen.size() == 3;
            begun = true;
            if (header)
                continue;
        }
        double values[3] = {};
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            // Checked for each row, since the columns were chosen from the first one. Surplus
            // columns are ignored.
            if (chosen[k] >= fields.size()) {
                message = at + "the row has " + std::to_string(fields.size()) +
                          " columns, too few for the pattern's";
                return std::nullopt;
            }
            const std::optional<double> v = number_of(fields[chosen[k]], r.decimal_comma);
            if (!v) {
                message = at + "'" + std::string(fields[chosen[k]]) + "' is not a number";
                return std::nullopt;
            }
            values[k] = *v;
        }
        // The arrays stay parallel: index i is the same row in each, with phis filled only for a
        // grid. The level is values[1] for a cut and values[2] for a grid.
        table.angles.push_back(values[0]);
        if (table.grid)
            table.phis.push_back(values[1]);
        table.levels.push_back(values[chosen.size() - 1]);
        table.lines.push_back(lines.line_number());
    }
    // The loop also ends on a failed read, so this check keeps a half-read file from passing as a
    // whole one.
    if (lines.read_error() != 0) {
        message = "cannot read " + name + ": " + std::strerror(lines.read_error());
        return std::nullopt;
    }
    // With no data rows, or just a header, the arrays are empty and `message` is not set.
    return table;
}

} // namespace omnidir::table
