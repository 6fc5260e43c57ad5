// Reading pairs from lines.
#include "table/input_rows.h"

#include <cerrno>
#include <cstring>

namespace omnidir::table {

// Turns a byte stream into lines, and lines into rows of two values. line_reader keeps the unread
// bytes in one buffer; next looks there for a line feed and calls fill until it has a whole line,
// the line passes the limit or the input ends. parse_row splits a line by the default rule and
// hands the fields to parse_fields, which converts the two picked columns through the caller's
// memo. A row's texts are views into the fields, so they last no longer than the line and the
// splitter behind them.
line_reader::line_reader(std::FILE* in) : in_(in), buffer_(k_block) {}

bool line_reader::fill() {
    if (at_end_)
        return false;
    // Moving the unread bytes to the front makes room before the buffer has to grow. It also makes
    // pointers into the buffer stale, so next takes `from` anew on each turn.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Doubles from 64 KiB up to one byte past the 1 MiB limit. With that extra byte a full buffer
    // without a line feed is over the limit, so next cuts the line instead of asking for a read of
    // zero bytes, which would look like the end of the input.
    if (end_ == buffer_.size())
        buffer_.resize(std::min(buffer_.size() * 2, k_line_limit + 1));
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
    end_ += got;
    if (got == 0) {
        at_end_ = true;
        // EIO stands in for an errno of 0, as read_error_ must be nonzero after a failure.
        if (std::ferror(in_))
            read_error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

void line_reader::skip_rest_of_line() {
    for (;;) {
        const void* lf = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_);
        if (lf != nullptr) {
            begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
            return;
        }
        // None of these bytes are wanted; emptying the buffer lets fill read over them without
        // growing it.
        begin_ = end_ = 0;
        if (!fill())
            return;
    }
}

std::optional<std::string_view> line_reader::next() {
    cut_ = false;
    for (;;) {
        const char* from = buffer_.data() + begin_;
        const void* lf = std::memchr(from, '\n', end_ - begin_);
        std::size_t length = 0;
        if (lf != nullptr) {
            length = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
        } else if (end_ - begin_ > k_line_limit) {
            // Too long to hold: keep the limit's worth, pass over the rest of the line.
            held_.assign(from, k_line_limit);
            cut_ = true;
            ++line_number_;
            begin_ += k_line_limit;
            skip_rest_of_line();
            return std::string_view(held_);
        } else if (!fill()) {
            // An input that ends in a line feed gives no extra empty line, and a read error drops
            // the partial line, whose text may be incomplete.
            if (begin_ == end_ || read_error_ != 0)
                return std::nullopt;
            length = end_ - begin_; // the last line, without a line end
        } else {
            continue;
        }
        std::string_view line(buffer_.data() + begin_, length);
        begin_ += length + (lf != nullptr ? 1 : 0);
        if (lf == nullptr)
            begin_ = end_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++line_number_;
        return line;
    }
}

namespace {

// Room for the longest number text read with a decimal comma; a longer one is no number anyway.
constexpr std::size_t k_longest_decimal_comma_text = 64;

std::optional<float> value_of(std::string_view text, bool decimal_comma, value_memo& memo) {
    if (!decimal_comma)
        return memo.value(text);
    // Subtle: where the comma is the decimal mark a point is most likely a thousands separator
    // ("1.234" for 1234), never read as the decimal point.
    if (text.find('.') != std::string_view::npos)
        return std::nullopt;
    if (text.find(',') == std::string_view::npos)
        return memo.value(text);
    if (text.size() > k_longest_decimal_comma_text)
        return std::nullopt;
    // The size test above keeps the copy in bounds; `1,5` becomes `1.5`.
    char pointed[k_longest_decimal_comma_text];
    for (std::size_t i = 0; i < text.size(); ++i)
        pointed[i] = text[i] == ',' ? '.' : text[i];
    return memo.value(std::string_view(pointed, text.size()));
}

} // namespace

bool no_field_is_a_number(const delimited_fields& fields, bool decimal_comma, value_memo& memo) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (value_of(fields[i], decimal_comma, memo))
            return false;
    }
    return true;
}

input_row parse_fields(const delimited_fields& fields, const column_pick& pick, bool decimal_comma,
                       value_memo& memo) {
    input_row row;
    const std::size_t n = fields.size();
    if (n == 0)
        return row;
    // The pair first: a row of numbers, the common case, reads each of its two values once.
    const std::size_t columns[2] = {pick.beamwidth, pick.theta};
    std::optional<float> values[2];
    // Indexing waits for the count to match, which keeps it in range as long as the picked columns
    // lie below pick.count.
    if (n == pick.count) {
        for (std::size_t k = 0; k < 2; ++k)
            values[k] = value_of(fields[columns[k]], decimal_comma, memo);
        if (values[0] && values[1]) {
            row.kind = row_kind::pair;
            row.beamwidth = *values[0];
            row.theta = *values[1];
            row.beamwidth_text = fields[columns[0]];
            row.theta_text = fields[columns[1]];
            return row;
        }
    }
    // One number in any column is enough for not_a_pair: `width,5` is that, while `width,height`
    // is no_number and may be a header.
    row.kind = no_field_is_a_number(fields, decimal_comma, memo) ? row_kind::no_number
                                                                 : row_kind::not_a_pair;
    if (n != pick.count) {
        row.reason = pick.count == 2 ? "expected two values, beamwidth and Theta, found "
                                     : "expected " + std::to_string(pick.count) +
                                           " values, as the first row has, found ";
        row.reason += std::to_string(n);
        return row;
    }
    // At least one value failed to read here; the first, beamwidth before theta, gives the reason.
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string_view text = fields[columns[k]];
        if (values[k])
            continue;
        if (text.empty())
            row.reason = "an empty value";
        else if (decimal_comma && text.find('.') != std::string_view::npos)
            row.reason.append("'").append(text).append(
                "' holds a point, and the decimal mark is the comma");
        else
            row.reason = not_a_value_reason(text);
        return row;
    }
    return row;
}

input_row parse_row(std::string_view line, value_memo& memo) {
    // Outlives the call because the texts of quoted fields point into its strings; a plain local
    // would leave them dangling.
    thread_local delimited_fields fields;
    std::string reason;
    input_row row;
    if (!fields.split(line, split_rule{}, reason)) {
        row.kind = row_kind::not_a_pair;
        row.reason = reason;
        return row;
    }
    return parse_fields(fields, column_pick{}, false, memo);
}

} // namespace omnidir::table
