// Text-to-real conversion of numeric tokens. The digits are gathered into at most three 32-bit
// groups of nine, the value is formed and scaled in double precision and only then narrowed to
// single precision, so a result can differ from an exactly rounded parse by one unit in the last
// place; the dialog's numbers have always been read this way and must keep reading the same.
#include "numbers/text_to_real.h"

#include "numbers/decimal_powers.h"
#include "numbers/single_format.h"

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>

namespace omnidir {
namespace {

// Significant digits are kept in groups of nine (a group always fits 32 bits); two full groups
// are stored and a third one is being filled, so 27 digits take part and later ones are dropped.
constexpr int k_group_digits = 9;
constexpr int k_stored_groups = 2;
constexpr std::int64_t k_kept_digits = 27;

// An exponent with more significant digits than this is out of every range.
constexpr int k_max_exponent_digits = 4;

// With n significant digits and decimal exponent e the magnitude lies in [10^(e+n-1), 10^(e+n)):
// below 10^-46 it is zero in single precision, from 10^39 up it overflows.
constexpr std::int64_t k_lowest_magnitude = -45;
constexpr std::int64_t k_highest_magnitude = 39;
// From 10^-37 to below 10^38 the value is a normal finite single whatever the rounding of the
// double-precision steps, so no threshold needs checking there.
constexpr std::int64_t k_lowest_normal_magnitude = -36;
constexpr std::int64_t k_highest_normal_magnitude = 38;

// Below the table the power is the product of a tabulated one and 10^-66 or 10^-85; with at
// most 27 digits taking part the exponent never goes below -72.
constexpr int k_lowest_scaled_power = -72;
constexpr int k_near_split = 66;
constexpr int k_far_split = 85;
constexpr double k_ten_to_minus_near_split = 0x1.af5bf109550f2p-220; // nearest to 1e-66
constexpr double k_ten_to_minus_far_split = 0x1.8ddbcc7f40ba6p-283;  // nearest to 1e-85

// Every power the conversion scales by, -72 .. 38, with the products below the table formed
// once here (constant evaluation rounds them to double exactly as the processor would).
constexpr int k_scaling_power_count = k_highest_tabulated_power - k_lowest_scaled_power + 1;
constexpr std::array<double, k_scaling_power_count> make_scaling_powers() {
    std::array<double, k_scaling_power_count> powers{};
    for (int e = k_lowest_scaled_power; e <= k_highest_tabulated_power; ++e) {
        double power = 0;
        if (e >= k_lowest_tabulated_power) {
            power = nearest_power(e);
        } else if (e >= -k_near_split) {
            power = nearest_power(e + k_near_split) * k_ten_to_minus_near_split;
        } else {
            power = nearest_power(e + k_far_split) * k_ten_to_minus_far_split;
        }
        powers[static_cast<std::size_t>(e - k_lowest_scaled_power)] = power;
    }
    return powers;
}
constexpr std::array<double, k_scaling_power_count> k_scaling_powers = make_scaling_powers();

// The first 19 significant digits fit 64 bits; with the 20th to the 27th they make three groups.
constexpr int k_leading_digits = 19;
constexpr int k_after_first_group = k_leading_digits - k_group_digits;
constexpr int k_tail_digits = static_cast<int>(k_kept_digits) - k_leading_digits;
constexpr std::uint64_t k_integer_powers[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
static_assert(std::size(k_integer_powers) == k_after_first_group + 1);
static_assert(k_stored_groups * k_group_digits + 1 == k_leading_digits);

// Exact powers that shift a partial last group into place.
constexpr double k_group_shift[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
static_assert(std::size(k_group_shift) == k_group_digits + 1);

// The largest double below the midpoint between the largest finite single and 2^128.
constexpr double k_last_finite = 0x1.fffffefffffffp+127;
// The midpoint between the largest subnormal single and the smallest normal one.
constexpr double k_first_normal = 0x1.ffffffp-127;
// The smallest double above half the smallest subnormal single.
constexpr double k_first_subnormal = 0x1.0000000000001p-150;
// The unit of a subnormal single is 2^-149.
constexpr int k_subnormal_unit_exponent = single::k_subnormal_unit_exponent;
static_assert(k_subnormal_unit_exponent == -149);

constexpr int k_double_fraction_bits = 52;
constexpr int k_double_exponent_bias = 1023;
constexpr std::uint64_t k_double_hidden_bit = std::uint64_t{1} << k_double_fraction_bits;

constexpr std::uint32_t k_sign_bit = single::k_sign_mask;
constexpr std::uint32_t k_infinity_bits = single::k_infinity_bits;
// The processor's default NaN: the sign bit is set whatever sign was written.
constexpr std::uint32_t k_default_nan_bits = 0xFFC00000u;

// Setting this bit folds an upper-case letter onto its lower case.
constexpr unsigned char k_case_bit = 0x20;

constexpr float with_sign(std::uint32_t magnitude_bits, bool negative) {
    return std::bit_cast<float>(negative ? magnitude_bits | k_sign_bit : magnitude_bits);
}

constexpr bool is_white_space(char c) {
    return (c >= '\t' && c <= '\r') || c == ' ';
}

constexpr bool is_sign(char c) {
    return c == '+' || c == '-';
}

constexpr char folded(char c) {
    return static_cast<char>(c | k_case_bit);
}

// Only E, D and Q (either case) fold onto e, d and q.
constexpr bool is_exponent_letter(char c) {
    return folded(c) == 'e' || folded(c) == 'd' || folded(c) == 'q';
}

// The value of a decimal digit, or something above 9 for any other byte.
constexpr unsigned digit_value(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// True when [first, last) is `lower_word` in any case.
bool is_word(const char* first, const char* last, std::string_view lower_word) {
    if (static_cast<std::size_t>(last - first) != lower_word.size()) {
        return false;
    }
    for (const char w : lower_word) {
        if (folded(*first++) != w) {
            return false;
        }
    }
    return true;
}

real_scan overflow_result(bool negative, std::uint32_t options, std::size_t consumed) {
    const auto st = (options & k_cvt_report_overflow) != 0 ? conversion_status::overflow
                                                           : conversion_status::ok;
    return {with_sign(k_infinity_bits, negative), st, consumed};
}

// v lies in [k_first_subnormal, k_first_normal). The processor would round a tie to even; this
// conversion has always rounded it away from zero, so the rounding is done by hand on the bits.
std::uint32_t subnormal_bits(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int exponent = static_cast<int>(bits >> k_double_fraction_bits) - k_double_exponent_bias;
    const std::uint64_t significand = (bits & (k_double_hidden_bit - 1)) | k_double_hidden_bit;
    // v = significand * 2^(exponent - 52); count it in units of 2^-149. The exponent is -150 to
    // -127 here, so 30 to 53 bits fall away.
    const int cut = k_double_fraction_bits + k_subnormal_unit_exponent - exponent;
    const std::uint64_t half_unit = std::uint64_t{1} << (cut - 1);
    // A carry out of the subnormal range lands on 0x00800000, which is the smallest normal.
    return static_cast<std::uint32_t>((significand + half_unit) >> cut);
}

// Narrows the scaled value to single precision near the ends of the range; v is positive, the
// sign is applied last.
real_scan narrow(double v, bool negative, std::uint32_t options, std::size_t consumed) {
    float magnitude = 0.0f;
    if (v >= k_first_normal && v <= k_last_finite) [[likely]] {
        magnitude = static_cast<float>(v);
    } else if (v > k_last_finite) {
        return overflow_result(negative, options, consumed);
    } else if (v >= k_first_subnormal) {
        magnitude = std::bit_cast<float>(subnormal_bits(v));
    } // else zero: underflow is not reported
    return {negative ? -magnitude : magnitude, conversion_status::ok, consumed};
}

// M for more than nine significant digits, from the first 19 of them (`leading`) and from the
// 20th to the 27th (`tail`, `tail_digits` of them): the groups of nine the digits fall into,
// joined in double precision, every product and sum rounded.
double grouped_mantissa(std::uint64_t leading, std::int64_t significant, std::uint32_t tail,
                        int tail_digits) {
    if (significant < k_leading_digits) {
        // A full first group and a partial last one.
        const auto last_digits = static_cast<int>(significant) - k_group_digits;
        const std::uint64_t split = k_integer_powers[last_digits];
        const auto first = static_cast<std::uint32_t>(leading / split);
        const auto last = static_cast<std::uint32_t>(leading % split);
        return static_cast<double>(first) * k_group_shift[last_digits] + last;
    }
    // Two full groups; the last one starts with the 19th digit.
    const std::uint64_t split = k_integer_powers[k_after_first_group];
    const auto first = static_cast<std::uint32_t>(leading / split);
    const auto second = static_cast<std::uint32_t>(leading % split / 10);
    const auto last =
        static_cast<std::uint32_t>(leading % 10 * k_integer_powers[tail_digits] + tail);
    const double m = static_cast<double>(first) * k_group_shift[k_group_digits] + second;
    return m * k_group_shift[1 + tail_digits] + last;
}

// The conversion proper, inlined into both entries so that the wrapper's fixed options fold away.
[[gnu::always_inline]] inline real_scan convert(std::string_view text, std::uint32_t options,
                                                int implied_decimals, int scale) {
    if (text.empty()) {
        return {0.0f, conversion_status::empty, 0};
    }
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    const bool blank_is_zero = (options & k_cvt_blank_is_zero) != 0;
    const auto consumed = [begin](const char* at) { return static_cast<std::size_t>(at - begin); };

    // Every white-space byte is at most a blank, every byte a number starts with above it.
    if ((options & k_cvt_skip_leading_space) != 0) {
        while (p != end && static_cast<unsigned char>(*p) <= ' ' && is_white_space(*p)) {
            ++p;
        }
    }
    bool negative = false;
    if (p != end && is_sign(*p)) {
        negative = *p == '-';
        ++p;
    }

    // Mantissa. Leading zeros are digits written but not significant; the point may stand
    // anywhere. From the first significant digit to the end of the mantissa every character is a
    // digit or the point, and every one after the point is a digit, so both counts follow from
    // positions; they are 64-bit, as a token may be longer than 2^31 characters. A point_at of
    // `end` means no point.
    const char* const number = p;
    const char* point_at = end;
    if (p != end && digit_value(*p) - 1 > 8) [[unlikely]] {
        for (; p != end; ++p) {
            if (*p == '.' && point_at == end) {
                point_at = p;
            } else if (*p != '0' && (*p != ' ' || !blank_is_zero)) {
                break;
            }
        }
    }
    // The first 19 significant digits are gathered in 64 bits and split into the groups of nine
    // only when there are more than nine; the 20th to the 27th follow in a third register, and
    // later ones are only counted.
    const char* const significant_from = p;
    bool point_among_significant = false;
    std::uint64_t leading = 0;
    const char* const limit = end - p > k_leading_digits ? p + k_leading_digits : end;
    for (; p != limit; ++p) {
        unsigned digit = digit_value(*p);
        if (digit > 9) [[unlikely]] {
            if (*p == ' ' && blank_is_zero) {
                digit = 0;
            } else if (*p == '.' && point_at == end) {
                point_at = p;
                point_among_significant = true;
                continue;
            } else {
                break;
            }
        }
        leading = leading * 10 + digit;
    }
    std::uint32_t tail = 0;
    int tail_digits = 0;
    if (p == limit && p != end) [[unlikely]] {
        // 19 characters are behind; with the point among them `leading` lacks one digit.
        int leading_digits = k_leading_digits - (point_among_significant ? 1 : 0);
        for (; p != end; ++p) {
            unsigned digit = digit_value(*p);
            if (digit > 9) {
                if (*p == ' ' && blank_is_zero) {
                    digit = 0;
                } else if (*p == '.' && point_at == end) {
                    point_at = p;
                    point_among_significant = true;
                    continue;
                } else {
                    break;
                }
            }
            if (leading_digits < k_leading_digits) {
                leading = leading * 10 + digit;
                ++leading_digits;
            } else if (tail_digits < k_tail_digits) {
                tail = tail * 10 + digit;
                ++tail_digits;
            }
        }
    }
    const std::int64_t significant = (p - significant_from) - (point_among_significant ? 1 : 0);
    const bool point = point_at != end;
    // M: exact for up to nine digits; beyond, every step rounds to double (the build keeps the
    // steps unfused).
    const double m = significant <= k_group_digits
                         ? static_cast<double>(static_cast<std::int32_t>(leading))
                         : grouped_mantissa(leading, significant, tail, tail_digits);
    // Without a point the caller's implied decimal places stand in for the digits after it.
    const std::int64_t decimals = point ? p - point_at - 1 : std::int64_t{implied_decimals};

    // The decimal exponent; without a written one it is minus the scale factor.
    std::int64_t e = -std::int64_t{scale};
    if (p != end) [[unlikely]] {
        if (p == number && (options & k_cvt_special_words) != 0) {
            if (is_word(p, end, "inf") || is_word(p, end, "infinity")) {
                return {with_sign(k_infinity_bits, negative), conversion_status::ok, text.size()};
            }
            if (is_word(p, end, "nan")) {
                return {std::bit_cast<float>(k_default_nan_bits), conversion_status::ok,
                        text.size()};
            }
        }
        // After a letter, or at a sign, which is why 1+2 reads as 100. A letter that ends the
        // text starts no exponent. Leading zeros are not counted, so 1e00005 is still within
        // the four digits.
        bool exponent_written = false;
        if (is_exponent_letter(*p)) {
            ++p;
            exponent_written = p != end;
        } else if (is_sign(*p)) {
            exponent_written = true;
        }
        bool exponent_sign = false;
        bool exponent_negative = false;
        int exponent_value = 0;
        int exponent_digits = 0;
        if (exponent_written) {
            // Subtle: only a second sign or a significant digit closes the door to the sign, so
            // leading zeros (or blanks) may stand before it.
            for (; p != end; ++p) {
                if (*p == '0' || (*p == ' ' && blank_is_zero)) {
                    continue;
                }
                if (!is_sign(*p) || exponent_sign) {
                    break;
                }
                exponent_sign = true;
                exponent_negative = *p == '-';
            }
            for (; p != end; ++p) {
                unsigned digit = digit_value(*p);
                if (digit > 9) {
                    if (*p != ' ' || !blank_is_zero) {
                        break;
                    }
                    digit = 0;
                }
                // Past four digits only the fact of too many matters; stop there so that the
                // value cannot grow without bound.
                if (exponent_digits <= k_max_exponent_digits) {
                    exponent_value = exponent_value * 10 + static_cast<int>(digit);
                    ++exponent_digits;
                }
            }
        }
        if (p != end && (options & k_cvt_no_trailing) != 0) {
            return {0.0f, conversion_status::bad_syntax, consumed(p)};
        }
        if (exponent_written) {
            if (significant != 0 && exponent_digits > k_max_exponent_digits) {
                return exponent_negative
                           ? real_scan{with_sign(0, negative), conversion_status::ok, consumed(p)}
                           : overflow_result(negative, options, consumed(p));
            }
            e = exponent_negative ? -exponent_value : exponent_value;
        }
    }
    if (significant == 0) [[unlikely]] {
        // -0 and -0.000 keep their sign; a lone sign (or point) is no number and gives +0.0.
        // The mantissa is then only leading zeros and the point, all before significant_from.
        const bool zero_written = significant_from - number > (point ? 1 : 0);
        return {with_sign(0, negative && zero_written), conversion_status::ok, consumed(p)};
    }
    e -= decimals;

    const std::int64_t magnitude = e + significant;
    const bool surely_normal =
        magnitude >= k_lowest_normal_magnitude && magnitude <= k_highest_normal_magnitude;
    if (!surely_normal) [[unlikely]] {
        if (magnitude < k_lowest_magnitude) {
            return {with_sign(0, negative), conversion_status::ok, consumed(p)};
        }
        if (magnitude > k_highest_magnitude) {
            return overflow_result(negative, options, consumed(p));
        }
    }

    if (significant > k_kept_digits) [[unlikely]] {
        e += significant - k_kept_digits; // the dropped digits, read as zeros
    }
    // With 1 to 27 significant digits the range checks above leave e in [-72, 38].
    const double v = k_scaling_powers[static_cast<std::size_t>(e - k_lowest_scaled_power)] * m;
    if (surely_normal) [[likely]] {
        const auto magnitude_value = static_cast<float>(v);
        return {negative ? -magnitude_value : magnitude_value, conversion_status::ok, consumed(p)};
    }
    return narrow(v, negative, options, consumed(p));
}

} // namespace

double cvt_decimal_power(int e) {
    if (e < k_lowest_scaled_power || e > k_highest_tabulated_power) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return k_scaling_powers[static_cast<std::size_t>(e - k_lowest_scaled_power)];
}

real_scan cvtas_a_to_s(std::string_view text, std::uint32_t options, int implied_decimals,
                       int scale) {
    return convert(text, options, implied_decimals, scale);
}

conversion_status cvt_text_to_ieee_s(std::string_view text, int scale, int implied_decimals,
                                     std::uint32_t options, float& out) {
    if (text.empty()) {
        out = 0.0f;
        return conversion_status::ok;
    }
    const real_scan r = convert(text, options | k_cvt_fixed_options, implied_decimals, scale);
    out = r.value; // stored also on failure: an overflow leaves its signed infinity
    return r.st;
}

} // namespace omnidir
