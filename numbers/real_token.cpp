// The number scanner of free-form input.
#include "numbers/real_token.h"

#include <limits>

namespace omnidir {
namespace {

// A token without a point is a whole number; with one, the implied decimals have no effect.
constexpr int k_implied_with_point = 6;

using free_form::blank;
using free_form::digit;
using free_form::exponent_letter;

} // namespace

// Reads an optional sign, then digits up to the end of `t`; `out` is written only on success, so a
// caller's value survives a false return.
bool free_form::repeat_count(std::string_view t, std::int32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i == t.size())
        return false;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!digit(t[i]))
            return false;
        v = v * 10 + (t[i] - '0');
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text is. The
        // limit is one above the 32-bit maximum to let -2147483648 through.
        if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    v = negative ? -v : v;
    // Only an unsigned or plus-signed 2147483648 is still too large here.
    if (v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// Walks the token once, and each early return leaves `well_formed` false with `length` at the
// character that stopped it.
numeric_scan scan_numeric(std::string_view text) {
    numeric_scan n{0, false, false, false, false};
    bool sign_waiting = false;
    bool any_digit = false;
    bool digit_since_sign = false;
    for (; n.length < text.size(); ++n.length) {
        const char c = text[n.length];
        if (blank(c) || c == ',' || c == '/' || c == ')')
            break;
        if (c == '*') {
            n.repeat = true;
            return n;
        }
        if (c == '+' || c == '-') {
            // A sign may follow digits, as in 1.5-3, but not another sign that still waits for its
            // digit.
            if (sign_waiting)
                return n;
            sign_waiting = true;
            digit_since_sign = false;
        } else if (c == '.') {
            if (n.point)
                return n;
            n.point = true;
        } else if (digit(c)) {
            any_digit = digit_since_sign = true;
            sign_waiting = false;
        } else if (exponent_letter(c)) {
            // The letter needs a digit after the latest sign, so 1E5 passes while E5 and 1+E5 stop
            // at the E.
            if (n.exponent || !digit_since_sign)
                return n;
            n.exponent = true;
        } else {
            return n;
        }
    }
    // Refuses an empty text, a lone point and a trailing sign such as 5+.
    n.well_formed = !sign_waiting && any_digit;
    return n;
}

// The conversion of a real item's numeric token, with the reader's options.
conversion_status convert_real(std::string_view token, bool point, float& out) {
    const int implied = point ? k_implied_with_point : 0;
    return cvt_text_to_ieee_s(token, 0, implied, k_cvt_blank_is_zero, out);
}

real_token read_real_token(std::string_view token) {
    real_token r{0.0f, status::list_directed_syntax};
    const numeric_scan n = scan_numeric(token);
    // The length test refuses a token with a separator inside: 1,2 scans as well formed but stops
    // at length 1 of 3.
    if (!n.well_formed || n.repeat || n.length != token.size())
        return r;
    r.st = convert_real(token, n.point, r.value) == conversion_status::ok
               ? status::ok
               : status::input_conversion_error;
    return r;
}

} // namespace omnidir
