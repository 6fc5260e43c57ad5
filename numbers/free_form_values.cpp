// The values of a free-form text. The steps are the read statement's own (io/input/list_directed
// has them over a unit's records), taken over the lines of a text; where a statement would read
// another line for a value still missing, the text simply ends.
#include "numbers/free_form_values.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "numbers/real_token.h"

namespace omnidir {
namespace {

// The reader's token buffer holds a quoted string of at most this many characters.
constexpr std::size_t k_quoted_limit = 2049;
constexpr std::uint32_t k_false_bits = 0x00000000;
// As single-precision bits this is -1.0, so a true logical reaches the caller as -1.0 and a false
// one as 0.0.
constexpr std::uint32_t k_true_bits = 0xBF800000;
constexpr char k_ctrl_z = 0x1A;

using free_form::blank;
using free_form::digit;
using free_form::exponent_letter;

bool logical_letter(char c) {
    return c == 'T' || c == 'F' || c == 't' || c == 'f';
}

} // namespace

// An empty text, or one whose first line is only Ctrl+Z, is finished at once; next() then returns
// the initial last_, an end at offset 0.
free_form_values::free_form_values(std::string_view text) : text_(text) {
    finished_ = !take_record();
}

bool free_form_values::take_record() {
    // A final LF opens no further empty record: for "5\n" next_record_ becomes 2, the text's size,
    // and the second call fails here.
    if (next_record_ >= text_.size())
        return false;
    record_start_ = next_record_;
    const std::size_t lf = text_.find('\n', record_start_);
    record_end_ = lf == std::string_view::npos ? text_.size() : lf;
    next_record_ = lf == std::string_view::npos ? text_.size() : lf + 1;
    if (record_end_ > record_start_ && text_[record_end_ - 1] == '\r')
        record_end_ -= 1;
    if (record_end_ - record_start_ == 1 && text_[record_start_] == k_ctrl_z) {
        // Leaves nothing to take, so a repeated call fails as well and text after the Ctrl+Z line
        // is not reached.
        next_record_ = text_.size();
        return false;
    }
    position_ = record_start_;
    new_record_ = true;
    return true;
}

// Moves position_ to the next character that is not blank, taking as many records as that needs.
// Crossing a line sets new_record_, which comma_is_null reads. False means the text is used up.
bool free_form_values::skip_blanks() {
    for (;;) {
        while (position_ < record_end_ && blank(text_[position_]))
            ++position_;
        if (position_ < record_end_)
            return true;
        if (!take_record())
            return false;
    }
}

// Ends the reading for good: finished_ makes next() hand out this same step from now on.
free_form_step free_form_values::stopped(free_form_status st, std::size_t at) {
    finished_ = true;
    last_ = {st, 0.0f, 0, at};
    return last_;
}

// Decides whether the comma at position_ stands for a missing value or merely separates. In "1,,2"
// the search after 1 passes the first comma, and comma_seen_ makes the second a null.
bool free_form_values::comma_is_null() {
    // A comma that comes first on a line is a null even after a value on the line before: "5\n,6"
    // gives 5, then a null value.
    if (new_record_) {
        new_record_ = false;
        return true;
    }
    if (comma_seen_)
        return true;
    std::size_t i = position_;
    if (i > record_start_ && (text_[i - 1] == ',' || text_[i - 1] == '*'))
        return true;
    // Looks back over blanks, within the record only. In "5 ,6" it stops at the 5, so the comma is
    // a separator.
    while (i > record_start_ && blank(text_[i - 1]))
        --i;
    return i > record_start_ && i < position_ && text_[i - 1] == ',';
}

// Checks the form of the rest of a pair after its real part and drops the number. The comma may
// follow on a later line, but from there to the parenthesis everything must be on one line without
// blanks. position_ moves past the pair only on success.
free_form_status free_form_values::swallow_imaginary_part() {
    if (!skip_blanks())
        return free_form_status::unfinished;
    if (text_[position_] != ',')
        return free_form_status::syntax_error;
    std::size_t i = position_ + 1;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < record_end_ && digit(text_[i]))
            ++i;
        return i > from;
    };
    if (i < record_end_ && (text_[i] == '+' || text_[i] == '-'))
        ++i;
    if (!digits())
        return free_form_status::syntax_error;
    // Digits are required before the point but optional after it and after the exponent letter, so
    // the results of these two calls are ignored.
    if (i < record_end_ && text_[i] == '.') {
        ++i;
        digits();
    }
    if (i < record_end_ && exponent_letter(text_[i])) {
        ++i;
        digits();
    }
    if (i >= record_end_ || text_[i] != ')')
        return free_form_status::syntax_error;
    position_ = i + 1;
    pair_open_ = false;
    return free_form_status::value;
}

// Reads one number, or a repeat count with its asterisk. For "3*1.5" the first call sets repeat_
// to 3, moves past the asterisk and sets value_follows; scan_value then loops and the second call
// returns 1.5 with count 3.
free_form_step free_form_values::numeric_token(bool& value_follows) {
    const std::size_t start = position_;
    const std::string_view rest = text_.substr(position_, record_end_ - position_);
    const numeric_scan n = scan_numeric(rest);
    if (n.repeat) {
        if (n.length == 0)
            return stopped(free_form_status::syntax_error, start);
        std::int32_t count = 0;
        if (!free_form::repeat_count(rest.substr(0, n.length), count))
            return stopped(free_form_status::conversion_error, start);
        // A count of zero or less stands for a single value.
        repeat_ = count > 0 ? static_cast<std::uint32_t>(count) : 1;
        position_ = start + n.length + 1;
        if (position_ >= record_end_ || blank(text_[position_]) || text_[position_] == ',')
            return stopped(free_form_status::null_value, start);
        value_follows = true;
        // Only a placeholder: scan_value ignores the step when value_follows is set.
        return last_;
    }
    if (!n.well_formed)
        return stopped(free_form_status::syntax_error, start);
    float value = 0.0f;
    if (convert_real(rest.substr(0, n.length), n.point, value) != conversion_status::ok)
        return stopped(free_form_status::conversion_error, start);
    position_ = start + n.length;
    if (pair_open_) {
        if (const free_form_status st = swallow_imaginary_part(); st != free_form_status::value)
            return stopped(st, position_);
    }
    return {free_form_status::value, value, repeat_, start};
}

// Passes over separators, an opening parenthesis and repeat counts until a value or a stop is
// found. What they mean for the value is kept in comma_seen_, pair_open_ and repeat_, which next()
// resets beforehand.
free_form_step free_form_values::scan_value() {
    for (;;) {
        if (!skip_blanks())
            return stopped(pair_open_ ? free_form_status::unfinished : free_form_status::end,
                           text_.size());
        const std::size_t at = position_;
        const char c = text_[at];
        switch (c) {
        case '/':
            return stopped(free_form_status::end, at);
        case ',':
            if (comma_is_null())
                return stopped(free_form_status::null_value, at);
            comma_seen_ = true;
            ++position_;
            continue;
        case '\'':
        case '"': {
            // A real item cannot take a string, whatever it holds; but a string too long for the
            // reader's buffer is a syntax error before that.
            std::size_t n = 0;
            ++position_;
            for (;;) {
                // A string runs on over line ends, which do not count toward its length.
                if (position_ >= record_end_) {
                    if (!take_record())
                        return stopped(free_form_status::unfinished, at);
                    continue;
                }
                const char q = text_[position_++];
                if (q == c) {
                    // A doubled quote is one character of the string, but only within one record;
                    // a quote at the end of a line closes it.
                    if (position_ < record_end_ && text_[position_] == c)
                        ++position_;
                    else
                        return stopped(free_form_status::conversion_error, at);
                }
                // Tested before counting, so 2049 characters pass and the next one stops the
                // reading.
                if (n >= k_quoted_limit)
                    return stopped(free_form_status::syntax_error, at);
                ++n;
            }
        }
        case '(':
            if (pair_open_)
                return stopped(free_form_status::syntax_error, at);
            pair_open_ = true;
            // A comma before the parenthesis must not make one inside it a null.
            comma_seen_ = false;
            ++position_;
            continue;
        case ')':
            return stopped(free_form_status::syntax_error, at);
        default:
            break;
        }
        const bool dotted_logical =
            c == '.' && at + 1 < record_end_ && logical_letter(text_[at + 1]);
        // Only the first letter decides, after an optional point: ".TRUE." and "Txyz" are both
        // true. The remaining characters are skipped up to a blank, comma, slash or closing
        // parenthesis.
        if (logical_letter(c) || dotted_logical) {
            const char first = text_[dotted_logical ? at + 1 : at];
            while (position_ < record_end_) {
                const char d = text_[position_];
                if (blank(d) || d == ',' || d == '/' || d == ')')
                    break;
                ++position_;
            }
            const std::uint32_t bits = first == 'F' || first == 'f' ? k_false_bits : k_true_bits;
            return {free_form_status::value, std::bit_cast<float>(bits), repeat_, at};
        }
        bool value_follows = false;
        const free_form_step step = numeric_token(value_follows);
        if (!value_follows)
            return step;
    }
}

free_form_step free_form_values::next() {
    if (finished_)
        return last_;
    // Each value is sought afresh: only the mark of a record just taken carries over.
    comma_seen_ = false;
    pair_open_ = false;
    repeat_ = 1;
    const free_form_step step = scan_value();
    // Cleared after the value, so that the comma following it on the same line counts as a
    // separator and not as a leading one.
    new_record_ = false;
    return step;
}

} // namespace omnidir
