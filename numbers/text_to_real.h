// Text-to-real conversion of a numeric token into a single-precision real: at most 27 significant
// digits, double-precision scaling by tabulated powers of ten, explicit range limits and the
// hand-made subnormal rounding. Used by the list-directed reader, in place on the record bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/decimal_powers.h"

namespace omnidir {

// Conversion options.
constexpr std::uint32_t k_cvt_blank_is_zero = 0x01;
constexpr std::uint32_t k_cvt_skip_leading_space = 0x02;
constexpr std::uint32_t k_cvt_special_words = 0x04;
constexpr std::uint32_t k_cvt_report_overflow = 0x08;
constexpr std::uint32_t k_cvt_no_trailing = 0x10;
// The options cvt_text_to_ieee_s always adds to the caller's.
constexpr std::uint32_t k_cvt_fixed_options =
    k_cvt_skip_leading_space | k_cvt_special_words | k_cvt_report_overflow | k_cvt_no_trailing;

enum class conversion_status : std::uint8_t {
    ok = 0,
    bad_syntax = 3, // characters left after the number
    empty = 6,
    overflow = 8,
    underflow = 9, // not produced with the options of this system
    nan = 10,
    infinity = 12,
};

struct real_scan {
    float value;
    conversion_status st;
    std::size_t consumed; // position after the last character used
};

// The conversion proper.
real_scan cvtas_a_to_s(std::string_view text, std::uint32_t options, int implied_decimals,
                       int scale);

// Adds the fixed options, converts, and stores the result into `out` also when the conversion
// failed (an overflow leaves a signed infinity there). Empty text stores +0.0 and succeeds.
// Returns the conversion status; anything but ok is a failure.
conversion_status cvt_text_to_ieee_s(std::string_view text, int scale, int implied_decimals,
                                     std::uint32_t options, float& out);

// The digits of a plain decimal, [sign] digits [. digits], as the free-form reader's short path
// gathers them: at most nine significant ones (`significand` below 10^9) and at most
// k_plain_decimals_max after the point.
constexpr std::uint32_t k_plain_significand_limit = 1000000000;
constexpr int k_plain_decimals_max = 19;

// The value cvt_text_to_ieee_s gives such text, with any implied decimals and scale 0: the same
// exact integer times the same tabulated power, rounded once to single precision, without the
// scan. With at most nine significant digits and 19 decimals the magnitude lies between 10^-19
// and 10^9, where the conversion narrows without range checks; zero keeps its sign. Outside
// those limits the result is unspecified.
inline float cvt_plain_decimal(std::uint32_t significand, int decimals, bool negative) {
    const auto v = static_cast<float>(nearest_power(-decimals) * static_cast<double>(significand));
    return negative ? -v : v;
}

// The double-precision power of ten the conversion scales by, for e from -72 to 38: the double
// nearest to 10^e from -46 up, below that the product of two such doubles. A NaN outside that
// range. Exposed so that the table behind it can be checked against exact arithmetic.
double cvt_decimal_power(int e);

} // namespace omnidir
