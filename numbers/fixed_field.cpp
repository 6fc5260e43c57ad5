// Fixed-point rendering of single-precision reals. The digit layer turns the exact binary value
// into correctly rounded decimal digits in a caller's buffer; the field layout above it adds the
// sign, the point, the leading zero, the asterisks and the special texts. The digit layer's parts
// stand beside this file: the format (single_format.h), the exact arithmetic (wide_integer.h),
// the decimal exponent (decimal_exponent.h), the fast paths (scaled_digits.h) and the slow path
// (exact_expansion.h).
#include "numbers/fixed_field.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/decimal_exponent.h"
#include "numbers/exact_expansion.h"
#include "numbers/scaled_digits.h"
#include "numbers/single_format.h"

namespace omnidir {
namespace {

using namespace digit_layer;

constexpr char k_nan_text[] = "NaN";
constexpr char k_infinity_text[] = "Infinity";
constexpr int k_nan_length = static_cast<int>(sizeof k_nan_text) - 1;
constexpr int k_infinity_length = static_cast<int>(sizeof k_infinity_text) - 1;

// Fills count characters. The fields are short, and short runs go without a library call.
[[gnu::always_inline]] inline void put_chars(char* out, int count, char c) {
    constexpr int k_word = 8;
    constexpr int k_half_word = 4;
    constexpr std::uint64_t k_each_byte = 0x0101'0101'0101'0101u;
    const std::uint64_t pattern = static_cast<unsigned char>(c) * k_each_byte;
    if (count > 2 * k_word) {
        std::memset(out, c, static_cast<std::size_t>(count));
    } else if (count >= k_word) {
        // Two overlapping words cover every length from 8 to 16.
        std::memcpy(out, &pattern, k_word);
        std::memcpy(out + count - k_word, &pattern, k_word);
    } else if (count >= k_half_word) {
        std::memcpy(out, &pattern, k_half_word);
        std::memcpy(out + count - k_half_word, &pattern, k_half_word);
    } else if (count > 0) {
        out[0] = c;
        out[count / 2] = c;
        out[count - 1] = c;
    }
}

// Moves count characters, which may overlap; short runs go without a library call. Every
// source character is loaded before the first store.
[[gnu::always_inline]] inline void move_chars(char* to, const char* from, int count) {
    constexpr int k_word = 8;
    constexpr int k_half_word = 4;
    if (count > 2 * k_word) {
        std::memmove(to, from, static_cast<std::size_t>(count));
    } else if (count >= k_word) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, k_word);
        std::memcpy(&tail, from + count - k_word, k_word);
        std::memcpy(to, &head, k_word);
        std::memcpy(to + count - k_word, &tail, k_word);
    } else if (count >= k_half_word) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, from, k_half_word);
        std::memcpy(&tail, from + count - k_half_word, k_half_word);
        std::memcpy(to, &head, k_half_word);
        std::memcpy(to + count - k_half_word, &tail, k_half_word);
    } else if (count > 0) {
        const char first = from[0];
        const char middle = from[count / 2];
        const char last = from[count - 1];
        to[0] = first;
        to[count / 2] = middle;
        to[count - 1] = last;
    }
}

// Completes an ordinary record of n digits rounded at the n-th. A carry out of the first digit
// leaves 1 and zeros, one digit more (within the limit) and R + 1. The digits end at the end of
// the buffer, so that the '0's before them supply the leading zeros of a value below 0.1.
void place_digits(digit_record& record, int n, int exponent, bool carry, int limit, int capacity) {
    int count = n;
    if (carry) {
        ++exponent;
        count = std::min(n + 1, limit);
    }
    record.first = capacity - count;
    record.count = count;
    record.exponent = exponent;
    record.st = digit_status::ordinary;
}

// The slow path, for what one scaling cannot decide: n digits from the exact expansion.
[[gnu::noinline]] void digits_from_expansion(digit_record& record, std::uint32_t magnitude_bits,
                                             int n, int exponent, int limit, char* buffer,
                                             int capacity) {
    exact_expansion expansion = expand_exactly(magnitude_bits);
    const rounded_digits r = round_expansion(expansion, n);
    if (r.zero) {
        return;
    }
    place_digits(record, n, exponent, r.carry, limit, capacity);
    std::memcpy(buffer + record.first, expansion.digits.data(), static_cast<std::size_t>(r.stored));
}

// The digit layer; inlined into the field, which lends it its own characters as the buffer.
[[gnu::always_inline]] inline digit_record generate_digits(std::uint32_t bits, int max_digits,
                                                           int d, char* buffer, int capacity) {
    digit_record record{0, 0, 0, (bits & k_sign_mask) != 0, digit_status::zero};
    const std::uint32_t magnitude_bits = bits & k_magnitude_mask;
    const real_class cls = classify(bits);
    if (cls == real_class::nan || cls == real_class::infinity) {
        record.st = cls == real_class::nan ? digit_status::nan : digit_status::infinity;
        const char* text = cls == real_class::nan ? k_nan_text : k_infinity_text;
        const int length = cls == real_class::nan ? k_nan_length : k_infinity_length;
        if (buffer != nullptr && capacity >= length) {
            put_chars(buffer, capacity, '0');
            std::memcpy(buffer, text, static_cast<std::size_t>(length));
            record.count = length;
        }
        return record;
    }
    if (buffer == nullptr || capacity <= 0) {
        record.st = cls == real_class::zero ? digit_status::zero : digit_status::ordinary;
        return record;
    }
    put_chars(buffer, capacity, '0');
    if (cls == real_class::zero) {
        return record;
    }

    const int limit = std::max(1, std::min(max_digits, capacity));
    const int exponent = decimal_exponent(magnitude_bits);
    const std::int64_t wanted = std::int64_t{d} + exponent;
    if (wanted < 0) {
        return record; // below a tenth of the last decimal place
    }
    const int n = static_cast<int>(std::min<std::int64_t>(wanted, limit));
    const std::int64_t scaling = std::int64_t{n} - exponent;
    if (n <= k_max_fast_digits && scaling >= k_lowest_scaling && scaling <= k_highest_scaling) {
        const auto p = static_cast<int>(scaling);
        scaled_rounding r{};
        if (p >= 0 && p <= k_exact_scaling_limit) {
            r = round_scaled_exactly(decompose(magnitude_bits), p);
        } else {
            const double x = cls == real_class::subnormal
                                 ? static_cast<double>(magnitude_bits) * k_subnormal_unit
                                 : static_cast<double>(std::bit_cast<float>(magnitude_bits));
            r = round_scaled(x, p);
        }
        if (r.decided) {
            if (r.rounded == 0) {
                return record;
            }
            const bool carry = r.rounded >= k_integer_power_of_ten[n];
            place_digits(record, n, exponent, carry, limit, capacity);
            if (carry) {
                buffer[record.first] = '1';
            } else {
                write_decimal(r.rounded, record.count, buffer + record.first);
            }
            return record;
        }
    }
    digits_from_expansion(record, magnitude_bits, n, exponent, limit, buffer, capacity);
    return record;
}

} // namespace

// Any capacity is safe. A buffer of max(max_digits, d) characters holds every record: below 1
// the leading zeros and the digits never pass the d-th decimal, from 1 up the digits number at
// most max_digits. A smaller buffer caps the digits as max_digits does and may hold fewer
// leading zeros than -R.
digit_record cvtas_s_to_a(std::uint32_t bits, int max_digits, int d, char* buffer, int capacity) {
    return generate_digits(bits, max_digits, d, buffer, capacity);
}

namespace {

field_status fill_asterisks(char* dest, int w) {
    put_chars(dest, w, '*');
    return field_status::overflow;
}

// NaN and infinity stand after one blank, left-aligned, and keep their own statuses even when
// the field is too narrow for them. Only an infinity shows its sign.
field_status show_text(char* dest, int w, bool negative_infinity, bool is_nan) {
    const char* text = is_nan ? k_nan_text : k_infinity_text;
    const int length = is_nan ? k_nan_length : k_infinity_length;
    const field_status st = is_nan ? field_status::nan_text : field_status::infinity_text;
    const int sign = negative_infinity ? 1 : 0;
    if (std::int64_t{1} + sign + length > w) {
        fill_asterisks(dest, w);
        return st;
    }
    put_chars(dest, w, ' ');
    if (negative_infinity) {
        dest[1] = '-';
    }
    std::memcpy(dest + 1 + sign, text, static_cast<std::size_t>(length));
    return st;
}

// A subnormal that rounds to zero shows as zero in exponent form: [0].<d zeros>E+00.
field_status show_exponent_form_zero(char* dest, int w, int d) {
    constexpr char k_zero_exponent[] = "E+00";
    constexpr int k_exponent_length = static_cast<int>(sizeof k_zero_exponent) - 1;
    const std::int64_t needed = std::int64_t{d} + 1 + k_exponent_length;
    if (needed > w) {
        return fill_asterisks(dest, w);
    }
    const int start = w - static_cast<int>(needed);
    put_chars(dest, w, ' ');
    dest[start] = '.';
    put_chars(dest + start + 1, d, '0');
    std::memcpy(dest + start + 1 + d, k_zero_exponent, k_exponent_length);
    if (start >= 1) {
        dest[start - 1] = '0'; // room for the leading zero: w >= d + 6
    }
    return field_status::ok;
}

// Lays out [sign][integer digits or 0].<d decimals>, right-justified, around the digits that
// the digit layer left in the field but its last position, '0' before them. Requires d < w.
field_status show_fixed(char* dest, int w, int d, digit_record record, bool plus_sign) {
    const bool zero = record.st == digit_status::zero;
    const int exponent = zero ? 0 : record.exponent;
    const bool minus = !zero && record.negative;
    const bool sign = minus || plus_sign;
    const int integer_digits = exponent > 0 ? exponent : 0;
    const std::int64_t needed = std::int64_t{d} + 1 + (sign ? 1 : 0) + integer_digits;
    if (needed > w) {
        return fill_asterisks(dest, w);
    }
    // The integer digits already stand in their places, and the decimals one place left of
    // theirs (for a value below 1 they begin with the buffer's '0's, and a zero is all '0's).
    const int point = w - d - 1;
    int start = point - integer_digits;
    move_chars(dest + point + 1, dest + point, d);
    dest[point] = '.';
    if (exponent <= 0) {
        // The leading zero is dropped when the field has no room for it, and gives way to the
        // sign when exactly one position is left.
        const bool room = w >= d + 3 || (w == d + 2 && !sign);
        if (room) {
            dest[--start] = '0';
        }
    }
    if (sign) {
        dest[--start] = minus ? '-' : '+';
    }
    put_chars(dest, start, ' ');
    return field_status::ok;
}

// The scale factor moves the value one decade per unit, in single precision. Past a few dozen
// steps the value is zero or infinite and no further step can change it.
float apply_scale(float value, int scale) {
    const float factor = scale > 0 ? 10.0f : 0.1f;
    std::int64_t steps = scale > 0 ? std::int64_t{scale} : -std::int64_t{scale};
    for (; steps > 0 && value != 0.0f && std::isfinite(value); --steps) {
        value *= factor;
    }
    return value;
}

} // namespace

// The option bits choose only the plus sign: the fixed-point form is the one this system has.
field_status cvt_ieee_s_to_text_exact(float value, int w, int d, int scale, std::uint32_t options,
                                      char* dest) {
    if (dest == nullptr || w < 1) {
        return field_status::overflow;
    }
    if (scale != 0) {
        value = apply_scale(value, scale);
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits & k_sign_mask) != 0;
    const real_class cls = classify(bits);
    if (cls == real_class::nan || cls == real_class::infinity) {
        return show_text(dest, w, negative && cls == real_class::infinity, cls == real_class::nan);
    }
    // Every other layout needs the point and d decimals.
    if (d < 0 || d >= w) {
        return fill_asterisks(dest, w);
    }
    // A value of 10^(w-d-1) or more has more integer digits than the field has room for, and
    // rounding only ever adds digits: no need to produce them.
    const int integer_room = w - d - 1;
    if (integer_room <= k_highest_decade &&
        (bits & k_magnitude_mask) >= k_decade_start[integer_room - k_lowest_decade]) {
        return fill_asterisks(dest, w);
    }
    // The field but its last position is the digit buffer: a value that fits has at most w - 1
    // digits beside the point, so no field changes, and the integer digits land where they
    // belong. It holds every record, since d < w.
    const int digit_room = std::max(1, w - 1);
    const digit_record record = generate_digits(bits, digit_room, d, dest, digit_room);
    // Subtle: a subnormal shows in exponent form only when it rounds to zero at d decimals,
    // which is always so below 38 decimals; with more, its digits are shown like any other.
    if (cls == real_class::subnormal && record.st == digit_status::zero) {
        return show_exponent_form_zero(dest, w, d);
    }
    return show_fixed(dest, w, d, record, (options & k_plus_sign) != 0);
}

} // namespace omnidir
