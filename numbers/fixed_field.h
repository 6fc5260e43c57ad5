// Fixed-point rendering of single-precision reals: the field layout (sign, point, leading zero,
// asterisks, special values) over a pure digit generator. Used by the output statements.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "numbers/single_format.h"

namespace omnidir {

// Outcome of rendering one field. Only `overflow` is an output conversion error; NaN and
// infinity report their own successes even when their field shows asterisks.
enum class field_status : std::uint8_t { ok = 0, overflow = 2, nan_text = 3, infinity_text = 4 };

// Option bits of cvt_ieee_s_to_text_ex.
constexpr std::uint32_t k_fixed_point = 0x2;
constexpr std::uint32_t k_plus_sign = 0x10;

// Renders `value` into exactly `w` characters at `dest` (right-justified, blank-padded) with `d`
// decimals. Writes nothing outside dest[0..w). `scale` is the scale factor (0 in this system).
// Every width, number of decimals, scale and option, from the exact digits below.
field_status cvt_ieee_s_to_text_exact(float value, int w, int d, int scale, std::uint32_t options,
                                      char* dest);

// The two digits of 0 to 99, in order.
inline constexpr char k_digit_pairs[] = "00010203040506070809101112131415161718192021222324"
                                        "25262728293031323334353637383940414243444546474849"
                                        "50515253545556575859606162636465666768697071727374"
                                        "75767778798081828384858687888990919293949596979899";

// The fast field's reach: zero and the normal values below 2^32, with up to 9 decimals. There
// |v| 10^d is units 10^d 2^e, below 2^62, and its rounding at the point is one integer's.
inline constexpr std::uint32_t k_fast_field_limit = 0x4F80'0000u; // 2^32
inline constexpr int k_fast_field_decimals = 9;
inline constexpr std::uint64_t k_fast_field_units[k_fast_field_decimals + 1] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// Whether the fast field renders the magnitude with d decimals.
constexpr bool in_fast_field(std::uint32_t magnitude, int d) {
    return magnitude < k_fast_field_limit &&
           (magnitude == 0 || magnitude >= single::k_hidden_bit) && d >= 0 &&
           d <= k_fast_field_decimals;
}

// |v| 10^d of a magnitude in the fast field's reach, rounded to the nearest integer, ties to
// even, as the exact digits round it.
inline std::uint64_t fast_field_units(std::uint32_t magnitude, int d) {
    // Zero passes with the hidden bit and the longest shift, and rounds to nothing. Past a shift
    // of 62 nothing of the scaled units (below 2^54) is left, and the rest is below half.
    constexpr int k_longest_shift = 63;
    const int biased = static_cast<int>(magnitude >> single::k_fraction_bits);
    const std::uint64_t scaled =
        std::uint64_t{(magnitude & single::k_fraction_mask) | single::k_hidden_bit} *
        k_fast_field_units[d];
    const int exponent = biased - single::k_unit_exponent_offset;
    if (exponent >= 0)
        return scaled << exponent;
    const int shift = std::min(-exponent, k_longest_shift);
    // Half less one, and one more for an odd quotient: the carry into the quotient comes exactly
    // when the rest passes half (or is half and the quotient odd).
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return (scaled + (half - 1) + ((scaled >> shift) & 1)) >> shift;
}

// The text of `units` (a value's rounded |v| 10^d) with d decimals, the point and at least one
// integer digit, and a minus sign when asked, written backwards to end just before `end`;
// returns where it begins.
inline char* fast_field_text(std::uint64_t units, int d, bool minus, char* end) {
    char* p = end;
    std::uint64_t whole = units;
    if (d > 0) {
        whole = units / k_fast_field_units[d];
        std::uint64_t decimals = units - whole * k_fast_field_units[d];
        int left = d;
        for (; left >= 2; left -= 2) {
            const std::uint64_t rest = decimals / 100;
            p -= 2;
            std::memcpy(p, k_digit_pairs + 2 * (decimals - rest * 100), 2);
            decimals = rest;
        }
        if (left == 1)
            *--p = static_cast<char>('0' + decimals);
        *--p = '.';
    }
    while (whole >= 100) {
        const std::uint64_t rest = whole / 100;
        p -= 2;
        std::memcpy(p, k_digit_pairs + 2 * (whole - rest * 100), 2);
        whole = rest;
    }
    if (whole >= 10) {
        p -= 2;
        std::memcpy(p, k_digit_pairs + 2 * whole, 2);
    } else {
        *--p = static_cast<char>('0' + whole);
    }
    if (minus)
        *--p = '-';
    return p;
}

// The dialog's own fields, widths 7 and 8 with two decimals, of zero and of every normal value:
// the fast field's text, laid out as the exact field lays it out. False, writing nothing, for a
// NaN, an infinity or a subnormal (the exact field shows a subnormal in exponent form) and for
// any other width. The sweep of every bit pattern holds it to the exact field byte for byte and
// status for status.
inline bool fixed_two_decimals_fast(std::uint32_t bits, int w, char* dest, field_status& st) {
    // The smallest floats of at least 10^4 and 10^5: from there on the integer digits have no
    // room beside the point and two decimals, whatever the rounding.
    constexpr std::uint32_t k_ten_thousand = 0x461C'4000u;
    constexpr std::uint32_t k_hundred_thousand = 0x47C3'5000u;
    constexpr std::uint64_t k_blanks = 0x2020'2020'2020'2020u;
    constexpr std::uint64_t k_asterisks = 0x2A2A'2A2A'2A2A'2A2Au;
    constexpr int k_wide = 8;

    if (w != 7 && w != k_wide) {
        return false;
    }
    const std::uint32_t magnitude = bits & single::k_magnitude_mask;
    if (magnitude >= single::k_infinity_bits ||
        (magnitude != 0 && magnitude < single::k_hidden_bit)) {
        return false;
    }
    // The text is built right-aligned at the end of 16 blanks; the field is its last w.
    char text[2 * k_wide];
    std::memcpy(text, &k_blanks, k_wide);
    std::memcpy(text + k_wide, &k_blanks, k_wide);
    int length = 2 * k_wide; // more than either width: asterisks
    if (magnitude < (w == k_wide ? k_hundred_thousand : k_ten_thousand)) {
        const std::uint64_t hundredths = fast_field_units(magnitude, 2);
        // What rounds to zero shows no sign.
        const bool minus = (bits & single::k_sign_mask) != 0 && hundredths != 0;
        char* end = text + 2 * k_wide;
        length = static_cast<int>(end - fast_field_text(hundredths, 2, minus, end));
    }
    st = length <= w ? field_status::ok : field_status::overflow;
    if (st == field_status::overflow) {
        std::memcpy(text + k_wide, &k_asterisks, k_wide);
    }
    if (w == k_wide) {
        std::memcpy(dest, text + k_wide, k_wide);
    } else {
        std::memcpy(dest, text + k_wide + 1, k_wide - 1);
    }
    return true;
}

// The field: the dialog's on the fast path, every other from the exact digits.
inline field_status cvt_ieee_s_to_text_ex(float value, int w, int d, int scale,
                                          std::uint32_t options, char* dest) {
    field_status st = field_status::ok;
    if (d == 2 && scale == 0 && (options & k_plus_sign) == 0 && dest != nullptr &&
        fixed_two_decimals_fast(std::bit_cast<std::uint32_t>(value), w, dest, st)) {
        return st;
    }
    return cvt_ieee_s_to_text_exact(value, w, d, scale, options, dest);
}

// The digit layer: what the field layout is built on.
enum class digit_status : std::uint8_t { ordinary, zero, nan, infinity };

struct digit_record {
    int first;       // index in the caller's buffer of the first produced digit
    int count;       // N: number of digits produced (after rounding and zero padding)
    int exponent;    // R: |v| ~ 0.D1..DN x 10^R
    bool negative;   // sign of the value
    digit_status st; // ordinary, zero, nan or infinity
};

// Produces N = d + R digits of |value| (at most max_digits), rounded at the d-th decimal from the
// exact binary value, ties to even, into the caller's buffer of `capacity` characters. The buffer
// around the produced digits reads as '0'. No I/O, no allocation.
digit_record cvtas_s_to_a(std::uint32_t bits, int max_digits, int d, char* buffer, int capacity);

} // namespace omnidir
