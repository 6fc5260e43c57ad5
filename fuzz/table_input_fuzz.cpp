// Fuzz target for what the table tool reads, chosen by the first byte modulo 4: a free-form row
// of a file of pairs (0), a list of values and ranges from the command line (1), a line of a
// delimited file split by the rule the second byte gives (2: the delimiter, found or given, and
// the decimal comma; with its bit 4 the rest is a whole file, read as records, with bit 5 in
// Windows-1252), or a line of the dialog's log (3). Checks, for any bytes, that every value
// handed on is the value its own text reads as, as the dialog reads it (the decimal comma read
// as its point), and that no field or logged value is ever cut out of bounds.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "table/delimited_fields.h"
#include "table/dialog_log.h"
#include "table/input_rows.h"
#include "table/text_encoding.h"
#include "table/value_ranges.h"

namespace {

using namespace omnidir::table;

// A list may be long: its first and last values and some between are enough.
constexpr std::uint64_t k_values_checked = 64;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void same_value(std::string_view text, float value) {
    const std::optional<float> read = dialog_value(text);
    check(read.has_value());
    check(std::bit_cast<std::uint32_t>(*read) == std::bit_cast<std::uint32_t>(value));
}

void row(std::string_view line) {
    value_memo memo;
    for (int pass = 0; pass < 2; ++pass) { // the second pass reads through the memo
        const input_row r = parse_row(line, memo);
        if (r.kind == row_kind::pair) {
            check(r.reason.empty());
            same_value(r.beamwidth_text, r.beamwidth);
            same_value(r.theta_text, r.theta);
        } else if (r.kind == row_kind::nothing) {
            // A comment line (a # first), or nothing but blanks, delimiters and empty quotes.
            const std::size_t first = line.find_first_not_of(" \t");
            check(first == std::string_view::npos || line[first] == '#' ||
                  line.find_first_not_of(" \t,\"") == std::string_view::npos);
        } else {
            check(!r.reason.empty());
        }
    }
}

void same_value_with_decimal_comma(std::string_view text, float value) {
    std::string pointed(text);
    for (char& c : pointed) {
        check(c != '.');
        if (c == ',')
            c = '.';
    }
    same_value(pointed, value);
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A whole file read as records: each starts on a later line than the one before, no field is
// longer than the file, and every field is UTF-8 when the file was converted.
void records(std::string_view file, const split_rule& rule, text_encoding encoding) {
    std::unique_ptr<std::FILE, file_closer> f(std::tmpfile());
    if (!f || std::fwrite(file.data(), 1, file.size(), f.get()) != file.size())
        return;
    std::rewind(f.get());
    record_reader reader(f.get(), encoding);
    delimited_fields fields;
    std::string reason;
    std::uint64_t last_line = 0;
    while (reader.next()) {
        check(reader.line_number() > last_line);
        last_line = reader.line_number();
        if (reader.cut())
            continue;
        if (!reader.split(rule, fields, reason)) {
            check(!reason.empty());
            continue;
        }
        const std::optional<invalid_field> bad = first_field_not_utf8(fields);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Converted text grows at most threefold.
            check(fields[i].size() <= 3 * file.size());
            const bool valid = first_invalid_utf8(fields[i]) == std::string_view::npos;
            check(valid || (bad && bad->column <= i + 1));
        }
        if (encoding != text_encoding::utf8)
            check(!bad);
    }
}

void delimited(std::string_view bytes) {
    if (bytes.empty())
        return;
    const unsigned choice = static_cast<unsigned char>(bytes[0]);
    const std::string_view line = bytes.substr(1);
    if ((choice & 16) != 0) {
        const delimiter d = static_cast<delimiter>(choice & 3);
        if ((choice & 8) != 0 && d == delimiter::comma)
            return; // refused on the command line
        records(line, split_rule{d, (choice & 4) != 0, (choice & 8) != 0},
                (choice & 32) != 0 ? text_encoding::cp1252 : text_encoding::utf8);
        return;
    }
    const bool decimal_comma = (choice & 8) != 0;
    const bool strict = (choice & 4) != 0;
    delimiter d = static_cast<delimiter>(choice & 3);
    if (!strict)
        d = detect_delimiter(line, decimal_comma);
    if (decimal_comma && d == delimiter::comma)
        return; // refused on the command line
    delimited_fields fields;
    std::string reason;
    if (!fields.split(line, split_rule{d, strict, decimal_comma}, reason)) {
        check(!reason.empty());
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        check(fields[i].size() <= line.size());
    if (fields.size() < 2)
        return;
    value_memo memo;
    // Every pair of columns, the other fields passed through.
    const std::size_t n = std::min<std::size_t>(fields.size(), 4);
    for (std::size_t b = 0; b < n; ++b) {
        for (std::size_t t = 0; t < n; ++t) {
            if (b == t)
                continue;
            const input_row r =
                parse_fields(fields, column_pick{b, t, fields.size()}, decimal_comma, memo);
            if (r.kind != row_kind::pair) {
                check(!r.reason.empty());
                continue;
            }
            check(r.beamwidth_text == fields[b] && r.theta_text == fields[t]);
            if (decimal_comma) {
                same_value_with_decimal_comma(r.beamwidth_text, r.beamwidth);
                same_value_with_decimal_comma(r.theta_text, r.theta);
            } else {
                same_value(r.beamwidth_text, r.beamwidth);
                same_value(r.theta_text, r.theta);
            }
        }
    }
}

void log_record(std::string_view line) {
    const log_line l = read_log_line(line);
    for (const std::string_view field : {l.beamwidth, l.theta, l.result}) {
        check(field.empty() || (field.front() != ' ' && field.back() != ' '));
        // A field is a piece of the line itself.
        check(field.empty() || (field.data() >= line.data() &&
                                field.data() + field.size() <= line.data() + line.size()));
        if (unreadable_log_field(field).empty() && !field.empty()) {
            if (const std::optional<float> v = dialog_value(field))
                same_value(field, *v);
        }
    }
    if (l.kind != log_line_kind::echo)
        check(l.beamwidth.empty() && l.theta.empty());
}

void list(std::string_view listed) {
    std::string error;
    const std::optional<value_list> l = value_list::parse(listed, error);
    if (!l) {
        check(!error.empty());
        return;
    }
    check(l->size() > 0);
    const std::uint64_t step = l->size() / k_values_checked + 1;
    for (std::uint64_t i = 0; i < l->size(); i += step) {
        const typed_value v = l->at(i);
        same_value(v.text, v.value);
    }
    const typed_value last = l->at(l->size() - 1);
    same_value(last.text, last.value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0:
        row(text);
        break;
    case 1:
        list(text);
        break;
    case 2:
        delimited(text);
        break;
    default:
        log_record(text);
        break;
    }
    return 0;
}
