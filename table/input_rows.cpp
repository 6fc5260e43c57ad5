// Reading pairs from lines.
#include "table/input_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace omnidir::table {

// Turns a byte stream into pairs, in layers. line_reader cuts the stream into lines within one
// buffer; record_reader converts a line to UTF-8 where needed, and its split joins further lines
// while a quoted field is open; parse_fields reads the two picked fields as numbers or gives a
// reason. Each record needs next before split, since split works on the text that next left. Much
// of what is passed along is a view, good only until the next read or split.
line_reader::line_reader(std::FILE* in) : in_(in), buffer_(k_block) {}

// Moves the unread bytes to the front, which spoils earlier views of the buffer, then appends one
// read. Once it has met the end or an error it returns false without reading again.
bool line_reader::fill() {
    if (at_end_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // The byte beyond the limit lets next() tell a line that is too long from one that just fits.
    // next() cuts such a line instead of calling here with the buffer full at that size, where a
    // read of zero bytes would pass for the end.
    if (end_ == buffer_.size())
        buffer_.resize(std::min(buffer_.size() * 2, k_line_limit + 1));
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
    end_ += got;
    if (got == 0) {
        at_end_ = true;
        if (std::ferror(in_))
            read_error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

// Leaves begin_ just after the next LF, or stops at the end of the input. Bytes without an LF are
// dropped whole, so the buffer need not grow with the line.
void line_reader::skip_rest_of_line() {
    for (;;) {
        const void* lf = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_);
        if (lf != nullptr) {
            begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
            return;
        }
        begin_ = end_ = 0;
        if (!fill())
            return;
    }
}

// Looks for an LF in the buffered bytes and reads more until one is found. An input of a, LF, b
// gives two lines; a, LF gives one, because nothing is left after the LF.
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
            // After a read error an unfinished line is not handed out, since its rest may be
            // missing.
            if (begin_ == end_ || read_error_ != 0)
                return std::nullopt;
            length = end_ - begin_; // the last line, without a line end
        } else {
            continue;
        }
        // Formed from begin_ anew, because a fill that found the end may have moved the bytes
        // after `from` was taken.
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

constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";
constexpr char k_quote = '"';

} // namespace

record_reader::record_reader(std::FILE* in, text_encoding encoding)
    : lines_(in), encoding_(encoding) {}

bool record_reader::take_line(std::string_view& line, std::uint64_t& number, bool& cut,
                              bool& again) {
    if (!again_.empty()) {
        // Moved into a member so that the view in `line` outlives the entry popped from again_.
        taken_again_ = std::move(again_.back());
        again_.pop_back();
        line = taken_again_.text;
        number = taken_again_.number;
        cut = taken_again_.cut;
        again = true;
        return true;
    }
    const std::optional<std::string_view> l = lines_.next();
    if (!l)
        return false;
    line = *l;
    number = lines_.line_number();
    cut = lines_.cut();
    again = false;
    return true;
}

// A line read again was converted the first time.
void record_reader::convert(std::string_view line, bool again, std::string& out,
                            std::string_view& text) {
    if (again || encoding_ == text_encoding::utf8 || !has_high_bytes(line)) {
        text = line;
        return;
    }
    out.clear();
    append_as_utf8(line, encoding_, out);
    text = out;
}

bool record_reader::next() {
    std::string_view line;
    bool again = false;
    if (!take_line(line, line_number_, cut_, again))
        return false;
    again_line_ = again;
    spans_lines_ = false;
    if (first_) {
        first_ = false;
        // The mark is noted in any encoding but removed only from UTF-8 input; otherwise its bytes
        // stay in the line.
        byte_order_mark_ = line.substr(0, k_byte_order_mark.size()) == k_byte_order_mark;
        if (byte_order_mark_ && encoding_ == text_encoding::utf8)
            line.remove_prefix(k_byte_order_mark.size());
    }
    convert(line, again, converted_, text_);
    return true;
}

// The lines a record took in after its first are held to be read again, each a record of its
// own: a quote that never closes loses no line, and no line is taken in twice.
bool record_reader::fail_gathered(std::string& reason, std::string message) {
    // Lines arrive without their LF, so each LF in record_ is a joint, and joined_cut_ has one
    // entry for each line after the first.
    const std::size_t first_end = record_.find('\n');
    std::vector<held_line> lines;
    std::size_t from = first_end + 1;
    for (std::size_t k = 0; k < joined_cut_.size(); ++k) {
        // No LF follows the last line: find gives npos, which min turns into the size of the
        // record.
        const std::size_t end = std::min(record_.find('\n', from), record_.size());
        lines.push_back(
            held_line{line_number_ + 1 + k, record_.substr(from, end - from), joined_cut_[k]});
        from = end + 1;
    }
    again_.insert(again_.end(), std::make_move_iterator(lines.rbegin()),
                  std::make_move_iterator(lines.rend()));
    record_.resize(first_end);
    text_ = record_;
    reason = std::move(message);
    return false;
}

bool record_reader::split(const split_rule& rule, delimited_fields& fields, std::string& reason) {
    reason.clear();
    if (fields.split(text_, rule, reason))
        return true;
    // Only a fresh, whole line may take in more. Joining from a line read again would gather the
    // same lines over and over, and a cut line has lost the bytes where its quote might close.
    if (fields.open_quote() == std::string_view::npos || again_line_ || cut_)
        return false;
    if (!spans_lines_) { // else the record split anew goes on taking in lines
        // Copied before another line is read: text_ can be a view into the reader's buffer or into
        // converted_, and the next line may overwrite either.
        record_.assign(text_);
        joined_cut_.clear();
    }
    for (;;) {
        std::string_view line;
        std::uint64_t number = 0;
        bool cut = false;
        bool again = false;
        if (!take_line(line, number, cut, again)) {
            if (joined_cut_.empty()) { // nothing taken in: the line alone fails
                // The read that found the end may have moved the buffer under text_, so the copy
                // takes its place; `reason` still holds the message of the first split.
                text_ = record_;
                return false;
            }
            return fail_gathered(reason, "a quoted field without its closing quote");
        }
        std::string_view text;
        convert(line, again, converted_, text);
        const std::size_t scan = record_.size();
        record_ += '\n';
        record_.append(text);
        joined_cut_.push_back(cut);
        if (cut || record_.size() > line_reader::k_line_limit)
            return fail_gathered(reason, "a quoted field without its closing quote in the first " +
                                             std::to_string(line_reader::k_line_limit) + " bytes");
        // Inside the open field: a doubled quote is one, a lone quote closes it.
        bool closed = false;
        // Only the new line is scanned, which spares a full split for every line taken in. In
        // x""y",3 the doubled quote is skipped and the quote after y closes the field.
        for (std::size_t i = scan; i < record_.size() && !closed; ++i) {
            if (record_[i] != k_quote)
                continue;
            if (i + 1 < record_.size() && record_[i + 1] == k_quote)
                ++i;
            else
                closed = true;
        }
        if (!closed)
            continue;
        text_ = record_;
        spans_lines_ = true;
        reason.clear();
        // Split from the start again, because the closed field may be followed by stray text or by
        // another quote left open.
        if (fields.split(text_, rule, reason))
            return true;
        if (fields.open_quote() == std::string_view::npos)
            return false;
        // Another field opens later in the record and stays open past the lines so far.
    }
}

std::optional<invalid_field> first_field_not_utf8(const delimited_fields& fields) {
    if (!fields.high_bytes())
        return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t at = first_invalid_utf8(fields[i]);
        if (at != std::string_view::npos)
            return invalid_field{i + 1, at, static_cast<unsigned char>(fields[i][at])};
    }
    return std::nullopt;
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
    // Each comma becomes a point, so "1,5" is read as 1.5; the size check above keeps the copy
    // within the array.
    char pointed[k_longest_decimal_comma_text];
    for (std::size_t i = 0; i < text.size(); ++i)
        pointed[i] = text[i] == ',' ? '.' : text[i];
    return memo.value(std::string_view(pointed, text.size()));
}

// What the user may have meant by a value that is no number.
std::string hint_for(std::string_view text, bool decimal_comma, value_memo& memo) {
    // The text is tried as if the option were given: "1,5" gets this hint, while "1,234.5" holds a
    // point and does not.
    if (!decimal_comma && text.find(',') != std::string_view::npos && value_of(text, true, memo))
        return ": with a decimal comma, give --decimal-comma";
    if (text.find('#') != std::string_view::npos)
        return ": a # starts a comment only at the start of a line";
    return std::string();
}

} // namespace

bool no_field_is_a_number(const delimited_fields& fields, bool decimal_comma, value_memo& memo) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Tests whether there is a value, not what it is, so a field of 0 counts as a number.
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
    // The count is checked before indexing, so the picked columns must both be below pick.count.
    if (n == pick.count) {
        for (std::size_t k = 0; k < 2; ++k)
            values[k] = value_of(fields[columns[k]], decimal_comma, memo);
        if (values[0] && values[1]) {
            row.kind = row_kind::pair;
            row.beamwidth = *values[0];
            row.theta = *values[1];
            // Both texts are views that `fields` gave out, good only until its next split.
            row.beamwidth_text = fields[columns[0]];
            row.theta_text = fields[columns[1]];
            return row;
        }
    }
    // A number in any field, even one outside the picked columns, makes the row not_a_pair instead
    // of no_number.
    row.kind = no_field_is_a_number(fields, decimal_comma, memo) ? row_kind::no_number
                                                                 : row_kind::not_a_pair;
    if (n != pick.count) {
        row.reason = pick.count == 2 ? "expected two values, beamwidth and Theta, found "
                                     : "expected " + std::to_string(pick.count) +
                                           " values, as the first row has, found ";
        row.reason += std::to_string(n);
        return row;
    }
    // The beamwidth is looked at before Theta, whatever their order in the file, and only the
    // first bad value is reported.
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
            row.reason = not_a_value_reason(text) + hint_for(text, decimal_comma, memo);
        return row;
    }
    return row;
}

input_row parse_row(std::string_view line, value_memo& memo) {
    // Must outlive the call, because the row returned can hold views into it; they last until the
    // next parse_row on the same thread.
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
