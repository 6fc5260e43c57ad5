// Fixed-point rendering of single-precision reals: the field layout (sign, point, leading zero,
// asterisks, special values) over a pure digit generator. Used by the output statements.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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

// The dialog's own fields, widths 7 and 8 with two decimals, of zero and of every normal value:
// the hundredths rounded in integers, ties to even, and laid out as the exact field lays them
// out. False, writing nothing, for a NaN, an infinity or a subnormal (the exact field shows a
// subnormal in exponent form) and for any other width. The sweep of every bit pattern holds it
// to the exact field byte for byte and status for status.
inline bool fixed_two_decimals_fast(std::uint32_t bits, int w, char* dest, field_status& st) {
    constexpr std::uint32_t k_magnitude = 0x7FFF'FFFFu;
    constexpr std::uint32_t k_sign = 0x8000'0000u;
    constexpr std::uint32_t k_fraction = 0x007F'FFFFu;
    constexpr std::uint32_t k_hidden_bit = 0x0080'0000u;
    constexpr std::uint32_t k_infinity = 0x7F80'0000u;
    constexpr int k_fraction_bits = 23;
    constexpr int k_unit_exponent_offset = 150; // |v| = units * 2^(E - 150)
    // The smallest floats of at least 10^4 and 10^5: from there on the integer digits have no
    // room beside the point and two decimals, whatever the rounding.
    constexpr std::uint32_t k_ten_thousand = 0x461C'4000u;
    constexpr std::uint32_t k_hundred_thousand = 0x47C3'5000u;
    // A right shift this long leaves nothing of units * 100 (below 2^31) and a rest below half.
    constexpr int k_longest_shift = 40;
    constexpr std::uint64_t k_blanks = 0x2020'2020'2020'2020u;
    constexpr std::uint64_t k_asterisks = 0x2A2A'2A2A'2A2A'2A2Au;
    constexpr int k_wide = 8;

    if (w != 7 && w != k_wide) {
        return false;
    }
    const std::uint32_t magnitude = bits & k_magnitude;
    if (magnitude >= k_infinity || (magnitude != 0 && magnitude < k_hidden_bit)) {
        return false;
    }
    // The text is built right-aligned at the end of 16 blanks; the field is its last w.
    char text[2 * k_wide];
    std::memcpy(text, &k_blanks, k_wide);
    std::memcpy(text + k_wide, &k_blanks, k_wide);
    int length = 2 * k_wide; // more than either width: asterisks
    if (magnitude < (w == k_wide ? k_hundred_thousand : k_ten_thousand)) {
        // Below 10^5 the shift is at least 7. Zero passes with the hidden bit and the longest
        // shift, and rounds to nothing.
        const int biased = static_cast<int>(magnitude >> k_fraction_bits);
        const int shift = std::min(k_unit_exponent_offset - biased, k_longest_shift);
        const std::uint64_t scaled = std::uint64_t{(magnitude & k_fraction) | k_hidden_bit} * 100;
        // Rounded to the nearest hundredth, ties to even: half less one, and one more for an odd
        // quotient, carry into the quotient exactly when the rest passes half (or is half and
        // the quotient odd).
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        const auto hundredths =
            static_cast<std::uint32_t>((scaled + (half - 1) + ((scaled >> shift) & 1)) >> shift);
        // What rounds to zero shows no sign.
        const bool minus = (bits & k_sign) != 0 && hundredths != 0;
        char* p = text + 2 * k_wide;
        std::uint32_t whole = hundredths / 100;
        p -= 2;
        std::memcpy(p, k_digit_pairs + 2 * (hundredths - whole * 100), 2);
        *--p = '.';
        while (whole >= 100) {
            const std::uint32_t rest = whole / 100;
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
        if (minus) {
            *--p = '-';
        }
        length = static_cast<int>(text + 2 * k_wide - p);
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
