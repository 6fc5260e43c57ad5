// The number scanner of free-form input: the form of a numeric token, its conversion with the
// reader's options, and one value given as a lone token. No unit, no record: the table tool reads
// its values through the same scanner as the dialog's read statements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/text_to_real.h"
#include "runtime/status.h"

namespace omnidir {

namespace free_form {
inline bool blank(char c) {
    return c == ' ' || c == '\t';
}
inline bool digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
// The count of a repeat form (`3*`): a signed 32-bit decimal, all of `t`; false when `t` is not
// one or it does not fit. Whether the count is positive is the caller's to judge.
bool repeat_count(std::string_view t, std::int32_t& out);
} // namespace free_form

// The form of the numeric token at the start of `text`, which ends at a value separator or at
// the asterisk of a repeat form.
struct numeric_scan {
    std::size_t length; // characters before the separator, the asterisk or the bad character
    bool well_formed;
    bool repeat; // stopped at the asterisk of a count, asterisk, value form
    bool point;
    bool exponent;
};

numeric_scan scan_numeric(std::string_view text);

// The common form of a typed value, read on a short path: a plain decimal, [sign] digits
// [. digits], of at most nine significant digits and 19 digits in all, that ends at a blank, a
// comma or the end of `text`. Whenever `length` is not 0, scan_numeric finds the same token
// (well formed, the same point, no exponent) and convert_real gives `value`, bit for bit; for
// any other text `length` is 0 and the general path reads it.
struct plain_decimal {
    std::size_t length;
    bool point;
    float value;
};
// Inline: it is most of the work of a typical read statement.
inline plain_decimal scan_plain_decimal(std::string_view text) {
    constexpr plain_decimal not_plain{0, false, 0.0f};
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    const char* const digits_from = p;
    const char* point_at = nullptr;
    // Leading zeros add nothing to the value, so it stays below 10^9 exactly when the significant
    // digits are at most nine. Past 19 digits it may wrap, and the text is refused all the same.
    std::uint64_t value = 0;
    for (; p != end; ++p) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'};
        if (d > 9) {
            if (*p != '.' || point_at != nullptr)
                break;
            point_at = p;
            continue;
        }
        value = value * 10 + d;
    }
    const std::ptrdiff_t digits = (p - digits_from) - (point_at != nullptr ? 1 : 0);
    if (digits == 0 || digits > k_plain_decimals_max || value >= k_plain_significand_limit)
        return not_plain;
    if (p != end && !free_form::blank(*p) && *p != ',')
        return not_plain;
    const int decimals = point_at == nullptr ? 0 : static_cast<int>(p - point_at - 1);
    return {static_cast<std::size_t>(p - begin), point_at != nullptr,
            cvt_plain_decimal(static_cast<std::uint32_t>(value), decimals, negative)};
}

// The conversion of a real item's numeric token, with the reader's options.
conversion_status convert_real(std::string_view token, bool point, float& out);

// One value given as a lone token, read as the free-form statements read a real item: the numeric
// form they accept (no logical, quoted or repeated values), then the same conversion. The status
// is ok, list_directed_syntax for a token that is no number, or input_conversion_error for one the
// conversion rejects; the value is then the one the conversion stored (an infinity on overflow).
struct real_token {
    float value;
    status st;
};
real_token read_real_token(std::string_view token);

} // namespace omnidir
