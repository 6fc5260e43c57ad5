// Fixed-point rendering of single-precision reals. The digit layer turns the exact binary value
// into correctly rounded decimal digits in a caller's buffer; the field layout above it adds the
// sign, the point, the leading zero, the asterisks and the special texts.
#include "io/output/fixed_field.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace omnidir {
namespace {

// ---------------------------------------------------------------------------------------------
// The single-precision format.

constexpr std::uint32_t k_sign_mask = 0x8000'0000u;
constexpr std::uint32_t k_magnitude_mask = 0x7FFF'FFFFu;
constexpr std::uint32_t k_exponent_mask = 0x7F80'0000u;
constexpr std::uint32_t k_fraction_mask = 0x007F'FFFFu;
constexpr std::uint32_t k_hidden_bit = 0x0080'0000u;
constexpr std::uint32_t k_infinity_bits = k_exponent_mask;
constexpr int k_fraction_bits = 23;
constexpr int k_exponent_bias = 127;
// A value with biased exponent E >= 1 is (hidden bit | fraction) units of 2^(E - 150); a
// subnormal is fraction units of 2^-149.
constexpr int k_unit_exponent_offset = k_exponent_bias + k_fraction_bits;
constexpr int k_subnormal_unit_exponent = 1 - k_unit_exponent_offset;
constexpr double k_subnormal_unit = 0x1p-149;

enum class real_class : std::uint8_t { zero, subnormal, normal, infinity, nan };

constexpr real_class classify(std::uint32_t bits) {
    const std::uint32_t exponent = bits & k_exponent_mask;
    const std::uint32_t fraction = bits & k_fraction_mask;
    if (exponent == k_exponent_mask) {
        return fraction == 0 ? real_class::infinity : real_class::nan;
    }
    if (exponent == 0) {
        return fraction == 0 ? real_class::zero : real_class::subnormal;
    }
    return real_class::normal;
}

// A finite magnitude as an integer times a power of two: |v| = units * 2^exponent.
struct binary_value {
    std::uint32_t units;
    int exponent;
};

constexpr binary_value decompose(std::uint32_t magnitude_bits) {
    const int biased = static_cast<int>(magnitude_bits >> k_fraction_bits);
    const std::uint32_t fraction = magnitude_bits & k_fraction_mask;
    if (biased == 0) {
        return {fraction, k_subnormal_unit_exponent};
    }
    return {fraction | k_hidden_bit, biased - k_unit_exponent_offset};
}

// The exponent of the value's top binary digit: 2^t <= |v| < 2^(t+1).
constexpr int top_binary_digit(std::uint32_t magnitude_bits) {
    const int biased = static_cast<int>(magnitude_bits >> k_fraction_bits);
    if (biased != 0) {
        return biased - k_exponent_bias;
    }
    return k_subnormal_unit_exponent + std::bit_width(magnitude_bits) - 1;
}

// ---------------------------------------------------------------------------------------------
// Exact arithmetic for what doubles cannot decide.

constexpr int k_decimal_group_digits = 9;
constexpr std::uint32_t k_decimal_group = 1'000'000'000u;
constexpr int k_max_power_of_five_word = 13; // 5^13 is the largest power of five in 32 bits

constexpr std::uint32_t small_power(std::uint32_t base, int exponent) {
    std::uint32_t p = 1;
    for (int i = 0; i < exponent; ++i) {
        p *= base;
    }
    return p;
}

// An unsigned integer of fixed width on the stack. The widest value it meets is a float's
// units scaled by 5^149 (the exact decimal expansion of a subnormal), below 2^370; comparisons
// of floats with powers of ten stay below 2^280.
class wide_integer {
  public:
    static constexpr int k_words = 12;

    constexpr explicit wide_integer(std::uint32_t value) : words_{}, used_(value != 0 ? 1 : 0) {
        words_[0] = value;
    }

    constexpr bool is_zero() const { return used_ == 0; }

    constexpr void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
            words_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0 && used_ < k_words) {
            words_[used_++] = static_cast<std::uint32_t>(carry);
        }
        trim();
    }

    constexpr void multiply_power_of_ten(int exponent) {
        for (; exponent >= k_decimal_group_digits; exponent -= k_decimal_group_digits) {
            multiply(k_decimal_group);
        }
        multiply(small_power(10, exponent));
    }

    constexpr void multiply_power_of_five(int exponent) {
        for (; exponent >= k_max_power_of_five_word; exponent -= k_max_power_of_five_word) {
            multiply(small_power(5, k_max_power_of_five_word));
        }
        multiply(small_power(5, exponent));
    }

    constexpr void shift_left(int bits) {
        if (used_ == 0 || bits <= 0) {
            return;
        }
        const int word_shift = bits / 32;
        const int bit_shift = bits % 32;
        for (int i = k_words - 1; i >= 0; --i) {
            const int source = i - word_shift;
            std::uint32_t high = source >= 0 ? words_[source] : 0;
            std::uint32_t low = source >= 1 ? words_[source - 1] : 0;
            words_[i] = bit_shift == 0 ? high : (high << bit_shift) | (low >> (32 - bit_shift));
        }
        used_ = k_words;
        trim();
    }

    // Divides in place and returns the remainder.
    constexpr std::uint32_t divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (int i = used_ - 1; i >= 0; --i) {
            const std::uint64_t current = (remainder << 32) | words_[i];
            words_[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    friend constexpr bool operator<(const wide_integer& a, const wide_integer& b) {
        if (a.used_ != b.used_) {
            return a.used_ < b.used_;
        }
        for (int i = a.used_ - 1; i >= 0; --i) {
            if (a.words_[i] != b.words_[i]) {
                return a.words_[i] < b.words_[i];
            }
        }
        return false;
    }

  private:
    constexpr void trim() {
        while (used_ > 0 && words_[used_ - 1] == 0) {
            --used_;
        }
    }

    std::array<std::uint32_t, k_words> words_;
    int used_;
};

// Whether the finite non-zero float with these magnitude bits is at least 10^k, decided exactly.
constexpr bool at_least_power_of_ten(std::uint32_t magnitude_bits, int k) {
    const binary_value v = decompose(magnitude_bits);
    wide_integer value(v.units);
    wide_integer power(1);
    if (v.exponent >= 0) {
        value.shift_left(v.exponent);
    } else {
        power.shift_left(-v.exponent);
    }
    if (k >= 0) {
        power.multiply_power_of_ten(k);
    } else {
        value.multiply_power_of_ten(-k);
    }
    return !(value < power);
}

// ---------------------------------------------------------------------------------------------
// The decimal exponent R: 10^(R-1) <= |v| < 10^R.

// 10^-45 lies below the smallest subnormal and 10^38 below the largest finite float.
constexpr int k_lowest_decade = -45;
constexpr int k_highest_decade = 38;
constexpr int k_decade_count = k_highest_decade - k_lowest_decade + 1;

// The bits of the smallest float that is at least 10^k, for every decade a float can start in
// (10^-45 to 10^38), followed by infinity, which lies above every finite value. Positive floats
// order like their bits, so the decade of a value is found by comparing integers.
constexpr std::array<std::uint32_t, k_decade_count + 1> k_decade_start = {
    0x00000001u,    0x00000008u, 0x00000048u, 0x000002CAu, 0x00001BE1u, 0x000116C3u, 0x000AE398u,
    0x006CE3EFu,    0x02081CEBu, 0x03AA2425u, 0x0554AD2Eu, 0x0704EC3Du, 0x08A6274Cu, 0x0A4FB11Fu,
    0x0C01CEB4u,    0x0DA24260u, 0x0F4AD2F8u, 0x10FD87B6u, 0x129E74D2u, 0x14461207u, 0x15F79688u,
    0x179ABE15u,    0x19416D9Bu, 0x1AF1C901u, 0x1C971DA1u, 0x1E3CE509u, 0x1FEC1E4Bu, 0x219392EFu,
    0x233877ABu,    0x24E69595u, 0x26901D7Du, 0x283424DDu, 0x29E12E14u, 0x2B8CBCCDu, 0x2D2FEC00u,
    0x2EDBE6FFu,    0x30897060u, 0x322BCC78u, 0x33D6BF95u, 0x358637BEu, 0x3727C5ADu, 0x38D1B718u,
    0x3A83126Fu,    0x3C23D70Bu, 0x3DCCCCCDu, 0x3F800000u, 0x41200000u, 0x42C80000u, 0x447A0000u,
    0x461C4000u,    0x47C35000u, 0x49742400u, 0x4B189680u, 0x4CBEBC20u, 0x4E6E6B28u, 0x501502F9u,
    0x51BA43B8u,    0x5368D4A6u, 0x551184E8u, 0x56B5E621u, 0x58635FAAu, 0x5A0E1BCAu, 0x5BB1A2BDu,
    0x5D5E0B6Cu,    0x5F0AC724u, 0x60AD78ECu, 0x6258D727u, 0x64078679u, 0x65A96817u, 0x6753C21Cu,
    0x69045952u,    0x6AA56FA6u, 0x6C4ECB90u, 0x6E013F3Au, 0x6FA18F08u, 0x7149F2CAu, 0x72FC6F7Du,
    0x749DC5AEu,    0x7645371Au, 0x77F684E0u, 0x799A130Cu, 0x7B4097CFu, 0x7CF0BDC3u, 0x7E96769Au,
    k_infinity_bits};

// Each entry is proved at compile time: it reaches its power of ten and the float below it
// does not. The proof is split so that no single constant evaluation grows too long.
constexpr bool decade_starts_are_exact(int first_decade, int last_decade) {
    for (int k = first_decade; k <= last_decade; ++k) {
        const std::uint32_t start = k_decade_start[k - k_lowest_decade];
        if (!at_least_power_of_ten(start, k) ||
            (start > 1 && at_least_power_of_ten(start - 1, k))) {
            return false;
        }
    }
    return true;
}
static_assert(decade_starts_are_exact(k_lowest_decade, -31));
static_assert(decade_starts_are_exact(-30, -16));
static_assert(decade_starts_are_exact(-15, -1));
static_assert(decade_starts_are_exact(0, 14));
static_assert(decade_starts_are_exact(15, 29));
static_assert(decade_starts_are_exact(30, k_highest_decade));

// floor(log10(2^t)) for the top binary digits a float can have.
constexpr int floor_log10_of_power_of_two(int t) {
    constexpr int k_log10_2_scaled = 78913; // log10(2) * 2^18, rounded down
    constexpr int k_log10_2_shift = 18;
    return (t * k_log10_2_scaled) >> k_log10_2_shift;
}

// The float 2^t, for the top binary digits a float can have.
constexpr std::uint32_t power_of_two_bits(int t) {
    if (t >= 1 - k_exponent_bias) {
        return static_cast<std::uint32_t>(t + k_exponent_bias) << k_fraction_bits;
    }
    return std::uint32_t{1} << (t - k_subnormal_unit_exponent);
}

constexpr bool log10_estimate_is_exact(int first_top_digit, int last_top_digit) {
    for (int t = first_top_digit; t <= last_top_digit; ++t) {
        const int k = floor_log10_of_power_of_two(t);
        const std::uint32_t bits = power_of_two_bits(t);
        if (!at_least_power_of_ten(bits, k) || at_least_power_of_ten(bits, k + 1)) {
            return false;
        }
    }
    return true;
}
// The estimate is floor(log10) of every power of two from 2^-149 to 2^127.
static_assert(log10_estimate_is_exact(k_subnormal_unit_exponent, -100));
static_assert(log10_estimate_is_exact(-99, -50));
static_assert(log10_estimate_is_exact(-49, 0));
static_assert(log10_estimate_is_exact(1, 50));
static_assert(log10_estimate_is_exact(51, 100));
static_assert(log10_estimate_is_exact(101, k_exponent_bias));

// For a finite non-zero magnitude. |v| lies in [2^t, 2^(t+1)), a span of less than one decade,
// so its decade is the one of 2^t or the next.
int decimal_exponent(std::uint32_t magnitude_bits) {
    int k = floor_log10_of_power_of_two(top_binary_digit(magnitude_bits));
    if (magnitude_bits >= k_decade_start[k + 1 - k_lowest_decade]) {
        ++k;
    }
    return k + 1;
}

// ---------------------------------------------------------------------------------------------
// Fast paths: one integer or one double-precision scaling.

// The rounded result has at most 18 digits, so it fits 63 bits: 10^18 < 2^63.
constexpr int k_max_fast_digits = 18;

// base^0 .. base^(N-1), for the integer scalings below.
template <std::size_t N>
constexpr std::array<std::uint64_t, N> powers_of(std::uint64_t base) {
    std::array<std::uint64_t, N> powers{};
    std::uint64_t p = 1;
    for (auto& power : powers) {
        power = p;
        p *= base;
    }
    return powers;
}

constexpr auto k_integer_power_of_ten = powers_of<k_max_fast_digits + 1>(10);

struct scaled_rounding {
    std::uint64_t rounded;
    bool decided;
};

// units * 5^p stays below 2^53 for p <= 12 (a float has 24 bits, 5^12 fewer than 28), so that
// scaling is exact in integers; it covers every field of up to 12 decimals that can fit.
constexpr int k_exact_scaling_limit = 12;
constexpr int k_exact_units_bits = 53;

constexpr auto k_power_of_five = powers_of<k_exact_scaling_limit + 1>(5);

// round(|v| * 10^p), ties to even, exactly, for 0 <= p <= 12 and a result below 10^18:
// |v| * 10^p = units * 5^p * 2^(exponent + p).
scaled_rounding round_scaled_exactly(binary_value v, int p) {
    const std::uint64_t scaled = std::uint64_t{v.units} * k_power_of_five[p];
    const int shift = v.exponent + p;
    if (shift >= 0) {
        // An integer; below 10^18, so the shift is below 60 (checked all the same).
        const bool fits = shift < 64 && (scaled << shift >> shift) == scaled;
        return {fits ? scaled << shift : 0, fits};
    }
    const int dropped = -shift;
    if (dropped > k_exact_units_bits) {
        return {0, true}; // below one half
    }
    const std::uint64_t whole = scaled >> dropped;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const bool up = rest > half || (rest == half && (whole & 1u) != 0);
    return {whole + (up ? 1u : 0u), true};
}

// Beyond the exact range, one double-precision scaling by a tabulated power of ten decides the
// rounding unless the result lies too close to one half.
constexpr int k_lowest_scaling = -45;
constexpr int k_highest_scaling = 22;
// Powers of ten as the nearest doubles.
constexpr std::array<double, k_highest_scaling - k_lowest_scaling + 1> k_scaling_power = {
    1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34,
    1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
    1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
    1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,
    1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,
    1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};
// The scaling is off by at most two roundings of half a unit in the last place, in any rounding
// mode by at most two units; this bound (relative) covers either with room to spare.
constexpr double k_scaling_error = 0x1p-50;

// round(x * 10^p), ties to even, for a result below 10^18, when one scaling can decide it.
scaled_rounding round_scaled(double x, int p) {
    const double y = x * k_scaling_power[p - k_lowest_scaling];
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(y));
    const double off_half = (y - static_cast<double>(whole)) - 0.5;
    // Subtle: an inexact product may have crossed an integer; that cannot change the rounded
    // result, only closeness to one half can.
    const double margin = y * k_scaling_error;
    if (off_half > margin) {
        return {whole + 1, true};
    }
    if (-off_half > margin) {
        return {whole, true};
    }
    return {0, false};
}

constexpr std::array<char, 200> k_digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the decimal digits of q, two at a time, ending at `end`.
template <typename Unsigned>
void write_decimal_ending_at(Unsigned q, char* end) {
    while (q >= 100) {
        const auto pair = static_cast<std::size_t>(q % 100);
        q /= 100;
        end -= 2;
        std::memcpy(end, &k_digit_pairs[2 * pair], 2);
    }
    if (q >= 10) {
        std::memcpy(end - 2, &k_digit_pairs[2 * static_cast<std::size_t>(q)], 2);
    } else {
        end[-1] = static_cast<char>('0' + q);
    }
}

// Writes the `length` decimal digits of q (which has exactly that many) at out.
void write_decimal(std::uint64_t q, int length, char* out) {
    // The common values fit 32 bits, whose division by 100 is cheaper.
    if (q <= UINT32_MAX) {
        write_decimal_ending_at(static_cast<std::uint32_t>(q), out + length);
    } else {
        write_decimal_ending_at(q, out + length);
    }
}

// ---------------------------------------------------------------------------------------------
// Slow path: the exact decimal expansion.

// A float is an integer (below 2^128, 39 digits) or units * 5^k / 10^k with k <= 149 (112
// digits), so its exact expansion has at most this many significant digits.
constexpr int k_max_exact_digits = 112;

struct exact_expansion {
    std::array<char, k_max_exact_digits> digits; // the first is not '0'
    int count;                                   // trailing zeros removed
};

exact_expansion expand_exactly(std::uint32_t magnitude_bits) {
    const binary_value v = decompose(magnitude_bits);
    wide_integer n(v.units);
    if (v.exponent >= 0) {
        n.shift_left(v.exponent);
    } else {
        // units * 2^-k = units * 5^k / 10^k: the digits of the numerator are those of |v|.
        n.multiply_power_of_five(-v.exponent);
    }
    exact_expansion e{};
    // Groups of nine digits come out least significant first; the array holds the leading
    // zeros of the last group too.
    std::array<char, k_max_exact_digits + k_decimal_group_digits> reversed{};
    int length = 0;
    while (!n.is_zero() && length + k_decimal_group_digits <= static_cast<int>(reversed.size())) {
        std::uint32_t group = n.divide(k_decimal_group);
        for (int i = 0; i < k_decimal_group_digits; ++i) {
            reversed[length++] = static_cast<char>('0' + group % 10);
            group /= 10;
        }
    }
    while (length > 0 && reversed[length - 1] == '0') {
        --length;
    }
    int low = 0;
    while (low < length && reversed[low] == '0') {
        ++low;
    }
    e.count = std::min(length - low, k_max_exact_digits);
    for (int i = 0; i < e.count; ++i) {
        e.digits[i] = reversed[length - 1 - i];
    }
    return e;
}

struct rounded_digits {
    int stored; // significant digits to copy from the expansion (the rest read as '0')
    bool carry; // rounding carried out of the first digit: the digits are 1 and zeros
    bool zero;  // nothing is left after rounding
};

// Keeps n digits of the expansion, rounding the rest away: above one half up, below down,
// exactly one half to the even digit (with no digit kept, the missing digit counts as 0).
rounded_digits round_expansion(exact_expansion& e, int n) {
    if (n >= e.count) {
        return {e.count, false, false};
    }
    bool up = false;
    const char first_dropped = e.digits[n];
    if (first_dropped > '5') {
        up = true;
    } else if (first_dropped == '5') {
        // e.count > n + 1 means a non-zero digit follows: trailing zeros were removed.
        up = e.count > n + 1 || (n > 0 && ((e.digits[n - 1] - '0') & 1) != 0);
    }
    if (!up) {
        return {n, false, n == 0};
    }
    int i = n - 1;
    while (i >= 0 && e.digits[i] == '9') {
        e.digits[i--] = '0';
    }
    if (i < 0) {
        e.digits[0] = '1';
        return {1, true, false};
    }
    ++e.digits[i];
    return {n, false, false};
}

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
