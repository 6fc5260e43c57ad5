// Output formats.
#include "table/output_formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numbers/fixed_field.h"
#include "platform/os.h"
#include "table/text_encoding.h"

namespace omnidir::table {
namespace {

constexpr std::array<std::string_view, 3> k_columns = {"beamwidth_deg", "theta_deg",
                                                       "directivity_db"};
constexpr std::string_view k_column_gap = "  ";
// Sign, point and the integer digits of any value below a billion; also room for the zero in
// exponent form and for "Infinity".
constexpr int k_common_integer_digits = 12;
// With the point: what the aligned columns make room for besides the decimals.
constexpr std::size_t k_sign_and_three_digits = 5;

// `value` with `digits` decimals as the exact field shows it, when it is in the fast field's
// reach (zero or a normal value below 2^32): the fast field's text, without its blanks. Zero,
// with nothing written, for any other value (subnormals take the exponent form, the rest go the
// long way).
static_assert(k_max_digits <= k_fast_field_decimals);

std::size_t render_fixed_fast(float value, int digits, char* out) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = bits & single::k_magnitude_mask;
    if (!in_fast_field(magnitude, digits))
        return 0;
    const std::uint64_t units = fast_field_units(magnitude, digits);
    // Sign, 2^32's ten digits, the point and the decimals.
    constexpr int k_longest_text = 1 + 10 + 1 + k_fast_field_decimals;
    char text[k_longest_text];
    char* const end = text + k_longest_text;
    const bool minus = (bits & single::k_sign_mask) != 0 && units != 0;
    const char* first = fast_field_text(units, digits, minus, end);
    const auto length = static_cast<std::size_t>(end - first);
    std::memcpy(out, first, length);
    return length;
}

} // namespace

std::optional<output_format> output_format_named(std::string_view name) {
    if (name == "csv")
        return output_format::csv;
    if (name == "tsv")
        return output_format::tsv;
    if (name == "table")
        return output_format::table;
    if (name == "json")
        return output_format::json;
    return std::nullopt;
}

std::size_t render_fixed(float value, int digits, char* out) {
    if (const std::size_t length = render_fixed_fast(value, digits, out); length != 0)
        return length;
    // A field as wide as a billion needs first, the widest only when that one overflows: the
    // field is right-justified, so both give the same characters, and the narrow one is faster.
    char field[k_render_width];
    int width = digits + k_common_integer_digits;
    if (cvt_ieee_s_to_text_ex(value, width, digits, 0, k_fixed_point, field) ==
        field_status::overflow) {
        width = k_render_width;
        cvt_ieee_s_to_text_ex(value, width, digits, 0, k_fixed_point, field);
    }
    const std::size_t w = static_cast<std::size_t>(width);
    std::size_t first = 0;
    while (first < w && field[first] == ' ')
        ++first;
    // With no decimals the renderer leaves a bare point, at the end ("12.") or before the
    // exponent of its zero form ("0.E+00"): neither is a number a JSON reader accepts, and the
    // point says nothing, so it goes wherever it stands.
    std::size_t length = 0;
    for (std::size_t i = first; i < w; ++i) {
        const bool bare_point =
            digits == 0 && field[i] == '.' && i > first && (i + 1 == w || field[i + 1] == 'E');
        if (!bare_point)
            out[length++] = field[i];
    }
    return length;
}

std::string rendered(float value, int digits) {
    char text[k_render_width];
    return std::string(text, render_fixed(value, digits, text));
}

std::optional<int> digits_showing(float value, int digits) {
    for (int d = digits; d <= k_max_digits; ++d) {
        char text[k_render_width];
        const std::string_view t(text, render_fixed(value, d, text));
        // The zero form's exponent has digits of its own: only the mantissa counts.
        if (t.substr(0, t.find('E')).find_first_of("123456789") != std::string_view::npos)
            return d;
    }
    return std::nullopt;
}

bool output_sink::flush() {
    if (out_ == platform::k_invalid_handle)
        return true; // a collecting sink keeps its bytes
    if (error_ == 0 && !buffer_.empty()) {
        const platform::io_result r = platform::write_all(out_, buffer_.data(), buffer_.size());
        if (r.bytes < 0) {
            error_ = r.error;
            if (cuts_ && r.partial > 0) {
                // The rows that went out whole stay; the one torn by the failure goes.
                std::size_t whole = 0;
                for (const std::size_t end : row_ends_)
                    if (end <= r.partial)
                        whole = end;
                platform::cut_back(out_, r.partial - whole);
            }
        }
    }
    buffer_.clear();
    row_ends_.clear();
    return error_ == 0;
}

namespace {

// The marker of a text cut to fit its aligned column.
constexpr std::string_view k_cut_marker = "\xE2\x80\xA6"; // "…"

bool needs_csv_quotes(std::string_view text, char delimiter) {
    if (text.find(delimiter) != std::string_view::npos ||
        text.find_first_of("\"\r\n") != std::string_view::npos)
        return true;
    // Blanks at a field's ends do not count when it is read back, and a # would start a comment
    // where it is the first character of a line.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()) || text.front() == '#');
}

// A JSON string's contents: the quote, the backslash and the control characters escaped.
void write_json_string(output_sink& sink, std::string_view text) {
    static constexpr char k_hex[] = "0123456789abcdef";
    sink.write('"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            sink.write('\\');
            sink.write(c);
        } else if (u < 0x20) {
            sink.write("\\u00");
            sink.write(k_hex[u >> 4]);
            sink.write(k_hex[u & 0xF]);
        } else {
            sink.write(c);
        }
    }
    sink.write('"');
}

// A number's text with its point made a comma, in `out`.
std::string_view with_decimal_comma(std::string_view text, std::string& out) {
    out.assign(text);
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

bool line_break_or_tab(char c) {
    return c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string rendered_double(double value, int digits) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[k_render_width + 320]; // a double below 1e308, with the most decimals
    const int n = std::snprintf(text, sizeof text, "%.*f", digits, value);
    std::string out(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

void row_writer::pad(std::size_t length, std::size_t column) {
    for (std::size_t n = length; n < widths_[column]; ++n)
        sink_.write(' ');
}

void row_writer::begin(const std::vector<std::string>& passed_names) {
    names_.assign(k_columns.begin(), k_columns.end() - 1);
    names_.insert(names_.end(), passed_names.begin(), passed_names.end());
    names_.emplace_back(k_columns.back());
    names_.insert(names_.end(), extra_names_.begin(), extra_names_.end());
    first_trailing_ = names_.size() - 1 - extra_names_.size();
    // Wide enough for the header and, for a number, for three integer digits and a sign; the
    // aligned columns widen them to the rows they hold back.
    const std::size_t number_width = static_cast<std::size_t>(digits_) + k_sign_and_three_digits;
    widths_.clear();
    for (std::size_t column = 0; column < names_.size(); ++column) {
        const std::size_t name_width = display_width(names_[column]);
        widths_.push_back(number_column(column) ? std::max(name_width, number_width)
                                                : std::min(name_width, k_widest_passed));
    }
    json_keys_.clear();
    for (const std::string& name : names_) {
        output_sink key;
        write_json_string(key, name);
        json_keys_.push_back(key.take() + ": ");
    }
    switch (format_) {
    case output_format::csv:
    case output_format::tsv:
        for (std::size_t column = 0; column < names_.size(); ++column)
            cell(names_[column], column, false);
        sink_.write('\n');
        break;
    case output_format::table:
        holding_ = true;
        held_cells_ = 0;
        break;
    case output_format::json:
        sink_.write("[\n");
        break;
    }
    sink_.end_row();
}

std::string_view render_memo::text(float value) {
    const rendering& r = texts_.get(std::bit_cast<std::uint32_t>(value), [value, this] {
        rendering made;
        made.length = static_cast<std::uint8_t>(render_fixed(value, digits_, made.text));
        return made;
    });
    return std::string_view(r.text, r.length);
}

void row_writer::cell(std::string_view text, std::size_t column, bool number) {
    if (number && style_.decimal_comma && format_ != output_format::json)
        text = with_decimal_comma(text, comma_text_);
    switch (format_) {
    case output_format::csv:
        if (column > 0)
            sink_.write(style_.delimiter);
        if ((!number || style_.decimal_comma) && needs_csv_quotes(text, style_.delimiter)) {
            sink_.write('"');
            for (const char c : text) {
                if (c == '"')
                    sink_.write('"');
                sink_.write(c);
            }
            sink_.write('"');
            return;
        }
        break;
    case output_format::tsv:
    case output_format::table:
        if (column > 0)
            sink_.write('\t');
        if (!number && std::any_of(text.begin(), text.end(), line_break_or_tab)) {
            // A tab would be a column more, a line end a row more.
            for (const char c : text)
                sink_.write(line_break_or_tab(c) ? ' ' : c);
            return;
        }
        break;
    case output_format::json:
        sink_.write(column == 0 ? "  {" : ", ");
        sink_.write(json_keys_[column]);
        if (!number) {
            write_json_string(sink_, text);
            return;
        }
        if (text == "inf" || text == "-inf" || text == "nan") {
            sink_.write("null");
            return;
        }
        break;
    }
    sink_.write(text);
}

// A text of the aligned columns, right-aligned in its column; a passed-through text too wide
// for it is cut, with the marker as its last character.
void row_writer::aligned_cell(std::string_view text, std::size_t column, bool number) {
    if (column > 0)
        sink_.write(k_column_gap);
    const std::size_t width = display_width(text);
    if (!number && width > widths_[column]) {
        const std::size_t kept = prefix_fitting(text, widths_[column] - 1);
        pad(display_width(text.substr(0, kept)) + 1, column);
        sink_.write(text.substr(0, kept));
        sink_.write(k_cut_marker);
        return;
    }
    pad(width, column);
    sink_.write(text);
}

void row_writer::aligned_row(const std::string* cells) {
    for (std::size_t column = 0; column < names_.size(); ++column)
        aligned_cell(cells[column], column, number_column(column));
    sink_.write('\n');
    sink_.end_row();
}

// The widths from the header and the rows held back; then the header and those rows.
void row_writer::release_held() {
    holding_ = false;
    const std::size_t columns = names_.size();
    for (std::size_t i = 0; i < held_cells_; ++i) {
        const std::size_t column = i % columns;
        std::size_t width = display_width(held_[i]);
        if (!number_column(column))
            width = std::min(width, k_widest_passed);
        widths_[column] = std::max(widths_[column], width);
    }
    for (std::size_t column = 0; column < columns; ++column)
        aligned_cell(names_[column], column, false);
    sink_.write('\n');
    sink_.end_row();
    for (std::size_t i = 0; i < held_cells_; i += columns)
        aligned_row(&held_[i]);
    held_.clear();
    held_.shrink_to_fit();
    held_cells_ = 0;
}

void row_writer::row(float beamwidth, float theta, float directivity,
                     const std::vector<std::string>* passed,
                     const std::vector<std::string>* extras) {
    row(beamwidth, digits_, theta, directivity, passed, extras);
}

void row_writer::row(float beamwidth, int beamwidth_digits, float theta, float directivity,
                     const std::vector<std::string>* passed,
                     const std::vector<std::string>* extras) {
    if (passed == nullptr && extras == nullptr && !style_.decimal_comma &&
        (format_ == output_format::csv || format_ == output_format::tsv)) {
        // The common row: three numbers, which never need quotes, made in place and written once.
        const char gap = format_ == output_format::csv ? style_.delimiter : '\t';
        char line[3 * (k_render_width + 1)];
        char* p = line;
        if (beamwidth_digits == digits_) {
            const std::string_view b = inputs_.text(beamwidth);
            p = std::copy(b.begin(), b.end(), p);
        } else {
            p += render_fixed(beamwidth, beamwidth_digits, p);
        }
        *p++ = gap;
        const std::string_view t = inputs_.text(theta);
        p = std::copy(t.begin(), t.end(), p);
        *p++ = gap;
        p += render_fixed(directivity, digits_, p);
        *p++ = '\n';
        sink_.write(std::string_view(line, static_cast<std::size_t>(p - line)));
        sink_.end_row();
        first_row_ = false;
        return;
    }
    char text[k_render_width];
    const std::string_view beamwidth_text =
        beamwidth_digits == digits_
            ? std::string_view(inputs_.text(beamwidth))
            : std::string_view(text, render_fixed(beamwidth, beamwidth_digits, text));
    if (format_ == output_format::table) {
        // Each cell as it will show: the number with its decimal mark, the text without its
        // tabs and line ends.
        row_cells_.resize(names_.size());
        std::size_t column = 0;
        const auto number = [&](std::string_view t) {
            std::string& c = row_cells_[column++];
            c.assign(t);
            if (style_.decimal_comma)
                std::replace(c.begin(), c.end(), '.', ',');
        };
        number(beamwidth_text);
        number(inputs_.text(theta));
        if (passed != nullptr) {
            for (const std::string& t : *passed) {
                std::string& c = row_cells_[column++];
                c.assign(t);
                std::replace_if(c.begin(), c.end(), line_break_or_tab, ' ');
            }
        }
        char directivity_text[k_render_width];
        number(std::string_view(directivity_text,
                                render_fixed(directivity, digits_, directivity_text)));
        if (extras != nullptr) {
            for (const std::string& extra : *extras)
                number(extra);
        }
        first_row_ = false;
        if (!holding_) {
            aligned_row(row_cells_.data());
            return;
        }
        if (held_.size() < held_cells_ + names_.size())
            held_.resize(held_cells_ + names_.size());
        for (std::size_t k = 0; k < names_.size(); ++k)
            held_[held_cells_ + k].swap(row_cells_[k]);
        held_cells_ += names_.size();
        if (held_cells_ / names_.size() >= k_held_rows)
            release_held();
        return;
    }
    if (format_ == output_format::json && !first_row_)
        sink_.write(",\n");
    first_row_ = false;
    cell(beamwidth_text, 0);
    cell(inputs_.text(theta), 1);
    std::size_t column = 2;
    if (passed != nullptr) {
        for (const std::string& t : *passed)
            cell(t, column++, false);
    }
    char directivity_text[k_render_width];
    cell(std::string_view(directivity_text, render_fixed(directivity, digits_, directivity_text)),
         column++);
    if (extras != nullptr) {
        for (const std::string& extra : *extras)
            cell(extra, column++);
    }
    sink_.write(format_ == output_format::json ? "}" : "\n");
    sink_.end_row();
}

void row_writer::end() {
    if (format_ == output_format::table && holding_)
        release_held();
    if (format_ == output_format::json)
        sink_.write(first_row_ ? "]\n" : "\n]\n");
    sink_.end_row();
}

} // namespace omnidir::table
