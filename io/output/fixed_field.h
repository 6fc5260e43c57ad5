// Fixed-point rendering of single-precision reals: the field layout (sign, point, leading zero,
// asterisks, special values) over a pure digit generator. Used by the output statements.
#pragma once

#include <cstdint>

namespace omnidir {

// Outcome of rendering one field. Only `overflow` is an output conversion error; NaN and
// infinity report their own successes even when their field shows asterisks.
enum class field_status : std::uint8_t { ok = 0, overflow = 2, nan_text = 3, infinity_text = 4 };

// Option bits of cvt_ieee_s_to_text_ex.
constexpr std::uint32_t k_fixed_point = 0x2;
constexpr std::uint32_t k_plus_sign = 0x10;

// Renders `value` into exactly `w` characters at `dest` (right-justified, blank-padded) with `d`
// decimals. Writes nothing outside dest[0..w). `scale` is the scale factor (0 in this system).
field_status cvt_ieee_s_to_text_ex(float value, int w, int d, int scale, std::uint32_t options,
                                   char* dest);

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
