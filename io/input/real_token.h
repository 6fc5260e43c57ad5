// The number scanner of free-form input: the form of a numeric token, its conversion with the
// reader's options, and one value given as a lone token. No unit, no record: the table tool reads
// its values through the same scanner as the dialog's read statements.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/input/text_to_real.h"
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
