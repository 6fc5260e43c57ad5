// The 64-bit common logarithm.
//
// x = m 2^e with m in [sqrt(2)/2, sqrt(2)), and log10 x = (e ln 2 + ln m) / ln 10. A table of
// 91 short reciprocals c (nine bits over 256) takes m to 1 + u = m c, exactly, with
// |u| <= 0.0065, and ln m = ln(1 + u) - ln c.
//
// The first attempt, in 128-bit fixed point, with 1/ln 10 taken into its constants. A second
// table of reciprocals c2 (C2 / 2^16, near 1 / (1 + j 2^-14) for j = round(2^14 u)) takes 1 + u
// further to 1 + u' = m c c2, exactly (m c C2 < 2^78), with |u'| <= 3.82e-5 < 2^-14.67, and
// log10 m = log10(1 + u') - log10 c - log10 c2. |u'| 2^78 is a whole number v below 2^64.
// P(u') = sum (-u')^k / ((k + 1) ln 10), k < 8, by Horner's rule: each step is floor(v p / 2^78),
// exact but for the cut below one unit, added to or taken from the next coefficient, itself cut
// below one unit (each coefficient is the exact product of the leading 256 bits of 1/(k + 1) and
// of 1/ln 10, cut: below the true value by less than 1 + 2^-120 units); the partial values stay in
// (0, 0.4343). The terms from k = 4 on (the tail) in one word with the point 64 bits down: the
// cuts, carried by |u'|, leave the tail within 2.001 2^-64, and it is multiplied by u'^4 <
// 2^-58.6 on its way: within 2^-121.6. The first four with the point after the top bit (ulp
// 2^-127): within 2.001 ulp. The terms left out, below |u'|^8 / 9 / (1 - |u'|) / ln 10 < 2^-121.7.
// So P is within 2^-119.9 of P(u') >= 0.4342, 2^-118.6 of it relatively, and log10(1 + u') =
// u' P(u').
// - Where c = c2 = 1 and e = 0, u' = m - 1 and |u'| <= 2^-15: the tail and the terms left out
//   are each below 2^-123, so P is within 2^-121.9 of its value, 2^-120.7 relatively. v is
//   shifted to its top bit and the product v P cut to 128 bits (at least 2^124: one more cut
//   below 2^-124, relatively): within 2^-120.5 of log10 x.
// - Elsewhere -log10 c - log10 c2 + u' P is summed in signed fixed point with ulp 2^-126: the
//   tables' values cut below 1.001 ulp each (as the coefficients), u' P within 1.01 ulp, so the
//   sum within 3.02 ulp of log10 m. Where e = 0, |log10 m| >= log10(1 + 2^-15) > 2^-16.21 (c = 1
//   and j != 0 take |u| >= 2^-15; c != 1 takes |ln m| >= ln(128.5 / 128) > 0.0038): within
//   2^-108.2 of it, relatively. Where e != 0, the sum is cut to ulp 2^-116 (below one ulp) and
//   e log10 2 added, log10 2 cut below 1.001 ulp: within 1.001 |e| + 1.02 ulp of e log10 2 +
//   log10 m, whose magnitude is at least (0.693 |e| - 0.347) / ln 10 >= 0.150 |e|: within
//   2^-112.2. The sum's magnitude, shifted to its top bit, is exact.
// So the 128-bit result, its top bit set, lies within 2^20 units of its last place from log10 x,
// and round_to_64's margin of 2^24 units decides it, or leaves it to the wide attempts.
//
// The wide attempts: the series of ln(1 + u) runs to the term below 2^-(64 N - 16) of u.
// Error bound, with u_N = 2^(1 - 64 N) the cut of one wide operation (numbers/wide_real.h) and
// the constants cut to 512 bits: the series by Horner's rule, K terms whose ratio is below
// 0.0065, is within (2 K + 2) u_N + 2^-(64 N - 16) of ln(1 + u); the table's ln c is within u_N.
// Where c != 1, |ln m| >= ln(128 / 127.5) and |u| <= 0.0065 make the sum ln(1 + u) - ln c lose at
// most a factor 1 + 2 * 0.0065 / 0.0039 < 4.4 of its operands' precision; where c = 1, ln m is the
// series alone. Where e != 0, |e ln 2| >= 0.693 > 2 |ln m|, so e ln 2 + ln m loses at most a
// factor 3. Two more products. In all, the wide result is within 13 (2 K + 8) u_N + 13 2^-(64 N
// - 16) < 2^-(64 N - 21) of log10 x for K <= 72, that is within 2^22 units of its last place:
// round_to_64's margin of 2^24 units covers it. The one exact case, log10 10^k = k for the powers
// of ten that are doubles, is answered before the wide attempts; no other double has a rational
// logarithm, so a wider attempt always decides in the end (the sweeps show that two words decide
// every argument the estimate gives the logarithm but a handful, and four words decide those).
#include "numbers/extended_log10.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "numbers/extended_constants.h"
#include "numbers/fixed_product.h"
#include "numbers/wide_real.h"

namespace omnidir {
namespace {

using namespace extended;

// The smallest 53-bit significand at or above sqrt(2) * 2^52.
constexpr std::uint64_t k_sqrt2_significand = 6369051672525773u;
constexpr int k_exact_powers_of_ten = 23; // 10^0 .. 10^22 are doubles
constexpr int k_double_bias = 1023;

// For each binary exponent from 0 up to that of 10^22, the k of the power of ten 10^k in its
// binade, or -1: powers of ten fall in binades of their own.
struct powers_of_ten {
    static constexpr int k_binades = 74; // 10^22 < 2^74
    std::array<double, k_exact_powers_of_ten> value{};
    std::array<signed char, k_binades> in_binade{};
};

constexpr powers_of_ten make_powers_of_ten() {
    powers_of_ten p;
    for (auto& k : p.in_binade)
        k = -1;
    double power = 1.0;
    for (int k = 0; k < k_exact_powers_of_ten; ++k, power *= 10.0) {
        p.value[k] = power;
        const int binade =
            static_cast<int>(std::bit_cast<std::uint64_t>(power) >> 52) - k_double_bias;
        p.in_binade[binade] = static_cast<signed char>(k);
    }
    return p;
}

constexpr powers_of_ten k_powers_of_ten = make_powers_of_ten();

// k when x = 10^k, a double; x positive and finite.
std::optional<int> exact_power_of_ten(double x) {
    const int binade = static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52) - k_double_bias;
    if (binade < 0 || binade >= powers_of_ten::k_binades)
        return std::nullopt;
    const int k = k_powers_of_ten.in_binade[binade];
    if (k < 0 || x != k_powers_of_ten.value[k])
        return std::nullopt;
    return k;
}

using extended::i128;

// floor(|c| / ln 10 2^point), from the leading 256 bits of c and of 1/ln 10 multiplied exactly:
// below the exact value by less than one unit and 2^-254 of it. The result must keep at most 128
// bits.
constexpr u128 fixed_over_ln10(const wide_constant& c, int point) {
    constexpr int k_words = 4;
    std::array<std::uint64_t, 2 * k_words> p{}; // the product's words from the least significant
    for (int i = 0; i < k_words; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < k_words; ++j) {
            const u128 t =
                static_cast<u128>(c.words[k_words - 1 - i]) * k_inv_ln10.words[k_words - 1 - j] +
                p[i + j] + carry;
            p[i + j] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> 64);
        }
        p[i + k_words] = carry;
    }
    // |c| / ln 10 ~ p 2^(exponents - 512): the bits from 2^-point up.
    const int shift = 128 * k_words - (c.exponent + k_inv_ln10.exponent + point);
    const auto bits_from = [&p](int at) { // the 64 bits of p from 2^at up
        const int word = at / 64;
        const int offset = at % 64;
        const std::uint64_t low = word < 2 * k_words ? p[word] >> offset : 0;
        const std::uint64_t high =
            offset != 0 && word + 1 < 2 * k_words ? p[word + 1] << (64 - offset) : 0;
        return low | high;
    };
    return (static_cast<u128>(bits_from(shift + 64)) << 64) | bits_from(shift);
}

constexpr i128 signed_over_ln10(const wide_constant& c, int point) {
    const auto v = static_cast<i128>(fixed_over_ln10(c, point));
    return c.negative ? -v : v;
}

// The first attempt's constants, each divided by ln 10: the series' 1/(k + 1), the first four
// with the binary point after the top bit, the rest in one word with the point 64 bits down;
// -log10 c and -log10 c2 with the point 126 bits down and log10 2 116 bits down, signed.
constexpr int k_fast_terms = 8;
constexpr int k_fast_head_terms = 4;
constexpr int k_series_point = 127;
constexpr int k_tail_point = 64;
constexpr int k_table_point = 126;
constexpr int k_sum_point = 116; // where e != 0
struct fast_log_constants {
    std::array<u128, k_fast_head_terms> coefficient{};
    std::array<std::uint64_t, k_fast_terms - k_fast_head_terms> tail{};
    std::array<i128, std::size(k_minus_log_reciprocal)> minus_log_reciprocal{};
    std::array<i128, std::size(k_minus_log_second_reciprocal)> minus_log_second_reciprocal{};
    i128 log2 = 0;
};

constexpr fast_log_constants make_fast_log_constants() {
    fast_log_constants c;
    for (int k = 0; k < k_fast_head_terms; ++k)
        c.coefficient[k] = fixed_over_ln10(k_inverse[k], k_series_point);
    for (int k = k_fast_head_terms; k < k_fast_terms; ++k)
        c.tail[k - k_fast_head_terms] =
            static_cast<std::uint64_t>(fixed_over_ln10(k_inverse[k], k_tail_point));
    for (std::size_t i = 0; i < c.minus_log_reciprocal.size(); ++i)
        c.minus_log_reciprocal[i] = signed_over_ln10(k_minus_log_reciprocal[i], k_table_point);
    for (std::size_t i = 0; i < c.minus_log_second_reciprocal.size(); ++i)
        c.minus_log_second_reciprocal[i] =
            signed_over_ln10(k_minus_log_second_reciprocal[i], k_table_point);
    c.log2 = signed_over_ln10(k_ln2, k_sum_point);
    return c;
}

constexpr fast_log_constants k_fast_log = make_fast_log_constants();

// The constants cut to N words, the series' coefficients with their signs: (-1)^(k-1) / k.
template <int N>
struct log_constants {
    std::array<wide<N>, std::size(k_inverse)> coefficient{};
    std::array<wide<N>, std::size(k_minus_log_reciprocal)> minus_log_reciprocal{};
    wide<N> ln2;
    wide<N> inv_ln10;
};

template <int N>
constexpr log_constants<N> make_log_constants() {
    log_constants<N> c;
    for (std::size_t k = 0; k < c.coefficient.size(); ++k) {
        c.coefficient[k] = from_constant<N>(k_inverse[k]);
        c.coefficient[k].negative = k % 2 == 1;
    }
    for (std::size_t i = 0; i < c.minus_log_reciprocal.size(); ++i)
        c.minus_log_reciprocal[i] = from_constant<N>(k_minus_log_reciprocal[i]);
    c.ln2 = from_constant<N>(k_ln2);
    c.inv_ln10 = from_constant<N>(k_inv_ln10);
    return c;
}

template <int N>
constexpr log_constants<N> k_log_constants = make_log_constants<N>();

// log10 of m 2^-f * 2^e, m a 53-bit significand with m 2^-f in [sqrt(2)/2, sqrt(2)).
template <int N>
rounded64 log10_attempt(std::uint64_t m, int f, int e) {
    const int index = static_cast<int>(((m << 7) + (std::uint64_t{1} << (f - 1))) >> f);
    const int row = index - k_log_first_index;
    const std::uint64_t c = k_log_reciprocal[row];
    // 1 + u = m c 2^-(f + 8), exactly (m c < 2^62).
    const std::uint64_t product = m * c;
    const std::uint64_t one = std::uint64_t{1} << (f + 8);
    const bool below_one = product < one;
    const wide<N> u =
        from_integer<N>(below_one, below_one ? one - product : product - one, -(f + 8));

    const log_constants<N>& k = k_log_constants<N>;
    const int terms = k_log_terms[N / 2 - 1];
    // ln(1 + u) = u (1 - u/2 + u^2/3 - ...), by Horner's rule from the last term.
    wide<N> p = k.coefficient[terms - 1];
    for (int i = terms - 2; i >= 0; --i)
        p = add(multiply(p, u), k.coefficient[i]);
    wide<N> ln_m = multiply(p, u);
    if (c != 256)
        ln_m = add(ln_m, k.minus_log_reciprocal[row]);

    wide<N> ln_x = ln_m;
    if (e != 0) {
        const auto magnitude = static_cast<std::uint64_t>(e < 0 ? -static_cast<long long>(e) : e);
        ln_x = add(multiply(from_integer<N>(e < 0, magnitude, 0), k.ln2), ln_m);
    }
    return round_to_64(multiply(ln_x, k.inv_ln10));
}

// 0.m 2^exponent, m = magnitude 2^-128 (magnitude not zero), rounded.
rounded64 rounded_fixed(bool negative, u128 magnitude, int exponent) {
    const int shift = leading_zeros(magnitude);
    return round_to_64(detail::split(negative, exponent - shift, magnitude << shift));
}

// The first attempt at log10 of m 2^-f * 2^e, as the wide attempts take it.
rounded64 log10_fast_attempt(std::uint64_t m, int f, int e) {
    // m 2^-f = n 2^-53 with n below 2^54.
    const std::uint64_t n = m << (53 - f);
    const int index = static_cast<int>(((n << 7) + (std::uint64_t{1} << 52)) >> 53);
    const int row = index - k_log_first_index;
    const std::uint64_t c = k_log_reciprocal[row];
    // u 2^61, below 2^55 in magnitude; j = round(2^14 u).
    const auto u = static_cast<std::int64_t>(n * c) - (std::int64_t{1} << 61);
    const int j = static_cast<int>((u + (std::int64_t{1} << 46)) >> 47);
    const int step = j + k_log_second_steps;
    // 1 + u' = n c C2 2^-77, exactly; |u'| 2^78 below 2^64.
    const u128 product = static_cast<u128>(n) * (c * k_log_second_reciprocal[step]);
    constexpr u128 k_one = u128{1} << 77;
    const bool below_one = product < k_one;
    const std::uint64_t v =
        static_cast<std::uint64_t>(below_one ? k_one - product : product - k_one) << 1;

    const fast_log_constants& k = k_fast_log;
    std::uint64_t tail = k.tail[k_fast_terms - k_fast_head_terms - 1];
    for (int i = k_fast_terms - k_fast_head_terms - 2; i >= 0; --i) {
        const auto t = static_cast<std::uint64_t>((static_cast<u128>(v) * tail) >> 78); // |u'| tail
        tail = below_one ? k.tail[i] + t : k.tail[i] - t;
    }
    u128 p = static_cast<u128>(tail) << (k_series_point - k_tail_point);
    for (int i = k_fast_head_terms - 1; i >= 0; --i) {
        const u128 t = high_product(p, v) >> 14; // |u'| p
        p = below_one ? k.coefficient[i] + t : k.coefficient[i] - t;
    }
    if (c == 256 && j == 0 && e == 0) {
        if (v == 0) // x = 1: log10 x = 0, exactly
            return {true, false, 0, 0};
        // |u'| P = (v 2^z) P 2^-(205 + z), v 2^z with its top bit set.
        const int z = std::countl_zero(v);
        const u128 t = high_product(p, v << z); // |u'| P 2^(141 + z), at least 2^124
        return rounded_fixed(below_one, t, 128 - 141 - z);
    }
    const auto up = static_cast<i128>(high_product(p, v) >> 15); // |u'| P 2^126
    i128 sum = below_one ? -up : up;
    sum += k.minus_log_reciprocal[row] + k.minus_log_second_reciprocal[step]; // log10 m 2^126
    int point = k_table_point;
    if (e != 0) {
        sum = (sum >> (k_table_point - k_sum_point)) + static_cast<i128>(e) * k.log2;
        point = k_sum_point;
    }
    const bool negative = sum < 0;
    const auto magnitude = static_cast<u128>(negative ? -sum : sum);
    if (magnitude == 0) // cannot happen: |e log10 2 + log10 m| >= 2^-16.23
        return {false, false, 0, 0};
    return rounded_fixed(negative, magnitude, 128 - point);
}

// x as the attempts take it: m 2^-f * 2^e, m a 53-bit significand with m 2^-f in
// [sqrt(2)/2, sqrt(2)).
struct log_argument {
    std::uint64_t m;
    int f;
    int e;
};

// x positive and finite.
log_argument split_argument(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF); // of the magnitude
    log_argument a{};
    if (biased != 0) { // x = (m 2^-52) 2^(biased - 1023)
        a.m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        a.e = biased - k_double_bias;
    } else { // below the normal range: the significand shifted to its top bit
        const extended_real w = to_extended(x); // x = (w.significand 2^-63) 2^(w.exponent - 1)
        a.m = w.significand >> 11;
        a.e = w.exponent - 1;
    }
    a.f = 52;
    if (a.m >= k_sqrt2_significand) {
        a.f = 53;
        ++a.e;
    }
    return a;
}

// The answers that come before any attempt: plus infinity and the exact powers of ten.
std::optional<extended_real> log10_without_attempt(double x) {
    if (std::isinf(x))
        return to_extended(x);
    if (const std::optional<int> k = exact_power_of_ten(x))
        return to_extended(static_cast<double>(*k));
    return std::nullopt;
}

// The first attempt needs no answer of its own for the powers of ten: log10 10^k = k is a 64-bit
// value, no halfway point between two, so where the attempt decides it gives k.

extended_real log10_wide(const log_argument& a) {
    if (const rounded64 r = log10_attempt<2>(a.m, a.f, a.e); r.decided)
        return from_rounded(r);
    if (const rounded64 r = log10_attempt<4>(a.m, a.f, a.e); r.decided)
        return from_rounded(r);
    return from_rounded(log10_attempt<8>(a.m, a.f, a.e));
}

} // namespace

extended_real extended_log10(double x) {
    if (std::isinf(x))
        return to_extended(x);
    const log_argument a = split_argument(x);
    if (const rounded64 r = log10_fast_attempt(a.m, a.f, a.e); r.decided)
        return from_rounded(r);
    if (const std::optional<extended_real> v = log10_without_attempt(x))
        return *v;
    return log10_wide(a);
}

std::optional<extended_real> extended_log10_fast(double x) {
    if (std::isinf(x))
        return to_extended(x);
    const log_argument a = split_argument(x);
    if (const rounded64 r = log10_fast_attempt(a.m, a.f, a.e); r.decided)
        return from_rounded(r);
    return std::nullopt;
}

extended_real extended_log10_wide(double x) {
    if (const std::optional<extended_real> v = log10_without_attempt(x))
        return *v;
    return log10_wide(split_argument(x));
}

} // namespace omnidir
