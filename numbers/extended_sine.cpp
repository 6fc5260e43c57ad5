// The 64-bit sine.
//
// The first attempt, in 128-bit fixed point. Arguments up to pi/4 go to the series as they are.
// Above, x = s 2^(e - 64) with 0 <= e <= 64 is multiplied exactly by 2/pi cut to 256 bits: the
// product's whole part and the 192 bits below its point give n, the nearest whole number to
// x 2/pi, and f in [-1/2, 1/2], within 2^(e - 256) + 2^-192 <= 2^-191 of the true rest. While |f|
// keeps at most 64 leading zero bits below the point (|f| >= 2^-65), f cut to its leading 128
// bits is within 2^-126 + 2^-127 of its value, relatively; closer to a multiple of pi/2 the
// attempt leaves the argument to the wide ones. y = f pi/2 (pi/2 cut to 128 bits, 2^-127; the
// product cut by less than 3 in its last place, 2^-124.4): within 2^-123 of its value.
//
// The series in w = y^2 <= 0.617, whose ulp is 2^-128 (its product cut by 2^-124.4, the shift to
// the binary point by 2^-128: within 2^-122 of y^2), by Horner's rule: sin y = y P(w), P(w) = sum
// (-w)^i / (2 i + 1)!, i < 14; cos y = sum (-w)^i / (2 i)!, i < 15. Each partial value is
// positive. The terms from i = 8 on (the tail) are summed first in one word with the binary point
// 112 bits down (sine) or 107 (cosine), with w's top word: each step cut by less than 3 units
// (the coefficient, the product, w's cut), carried by w within 3 / (1 - 0.617) < 7.9 units, and
// the tail is multiplied by w^8 < 2^-5.5 on its way: within 2^-114.5 (sine) and 2^-109.5
// (cosine) of the tail's share. The first eight terms with the point after the top bit (ulp
// 2^-127): each step's product takes less than 3 ulp, its coefficient less than 1, carried by w
// within 4 / (1 - 0.617) < 11 ulp (2^-123.5). The terms left out are below 0.617^14 / 29! <
// 2^-112.5 (sine, P >= 0.897) and 0.617^15 / 30! < 2^-118.1 (cosine >= 0.707); the error of w
// moves P by at most half its own. The last product with y, cut by less than 3 in its last place
// of a value at least 2^126: within 2^-124.4. In all, within 2^-111.9 of sin y (2^-108.9 of
// cos y), relatively: the 128-bit result, its top bit set, lies within 2^20 units of its last
// place from the sine, and round_to_64's margin of 2^24 units decides it, or leaves it to the
// wide attempts.
//
// The wide attempts, on N words. Arguments up to pi/4 go to the series as they are. Above, x
// (below 2^64) is multiplied exactly by 2/pi cut to 64 (N + 4) bits; the nearest whole number n of
// the product picks sin or cos and its sign, and f, the rest in [-1/2, 1/2], gives y = f pi/2 in
// [-pi/4, pi/4]. The cut of 2/pi leaves f within x 2^(-64 (N + 4)) < 2^(-64 (N + 3)) of its true
// value: while f keeps at most 120 leading zero bits below the point, that is below 2^(-64 N - 8)
// of f. (No argument of the estimate comes near: a whole number below 2^64 lies at least about
// 2^-64 from a multiple of pi/2.) A wider f would take a wider attempt.
//
// The series: sin y = y (1 - y^2/3! + ...), cos y = 1 - y^2/2! + ..., to the term below
// 2^-(64 N - 16) of the value. By Horner's rule in w = y^2 <= 0.617, each step's term is below a
// tenth of the one before, so each step adds at most 2 u_N (u_N = 2^(1 - 64 N)), the whole series
// at most (2 K + 4) u_N for K <= 48 steps, and with f, y and w at most 2^7 u_N; with the terms left
// out, within 2^-(64 N - 17) of the value, 2^18 units of the wide result's last place, inside
// round_to_64's margin of 2^24. The sine of a non-zero
// 64-bit value is never rational, so a wider attempt always decides in the end.
#include "numbers/extended_sine.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "numbers/extended_constants.h"
#include "numbers/fixed_product.h"
#include "numbers/wide_real.h"

namespace omnidir {
namespace {

using namespace extended;

constexpr int k_max_leading_zeros = 120;
constexpr int k_extra_words = 4; // words of 2/pi beyond the attempt's own

// The series' coefficients with their signs, (-1)^(j/2) / j!, and pi/2, cut to N words.
template <int N>
struct trig_constants {
    std::array<wide<N>, std::size(k_inverse_factorial)> coefficient{};
    wide<N> half_pi;
};

template <int N>
constexpr trig_constants<N> make_trig_constants() {
    trig_constants<N> c;
    for (std::size_t j = 0; j < c.coefficient.size(); ++j) {
        c.coefficient[j] = from_constant<N>(k_inverse_factorial[j]);
        c.coefficient[j].negative = (j / 2) % 2 == 1;
    }
    c.half_pi = from_constant<N>(k_half_pi);
    return c;
}

template <int N>
constexpr trig_constants<N> k_trig_constants = make_trig_constants<N>();

struct reduced {
    int quadrant; // n mod 4
    bool cut_too_close;
};

// y = (x 2/pi - n) pi/2 for x = s 2^(e - 64) with pi/4 < x < 2^64 (so -64 <= e - 64 <= 0).
template <int N>
reduced reduce(std::uint64_t s, int e, wide<N>& y) {
    constexpr int K = N + k_extra_words;
    static_assert(K <= static_cast<int>(std::size(k_two_over_pi)));
    // p = s * G, G the first K words of 2/pi as a whole number (2/pi ~ G 2^(-64 K)); words of p
    // from the least significant.
    std::array<std::uint64_t, K + 1> p{};
    std::uint64_t carry = 0;
    for (int i = 0; i < K; ++i) {
        const u128 t = static_cast<u128>(s) * k_two_over_pi[K - 1 - i] + carry;
        p[i] = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    p[K] = carry;
    // x 2/pi ~ p 2^(e - 64 - 64 K): the point lies above bit `point` - 1.
    const int point = 64 * K + 64 - e;
    auto bit = [&](int i) { return i < 64 * (K + 1) ? (p[i / 64] >> (i % 64)) & 1 : 0; };
    int quadrant = static_cast<int>(bit(point) | (bit(point + 1) << 1));
    // Keep the bits below the point; from one half up, count the next n and take 1 - f.
    for (int i = point / 64 + 1; i <= K; ++i)
        p[i] = 0;
    if (point % 64 != 0)
        p[point / 64] &= (std::uint64_t{1} << (point % 64)) - 1;
    else if (point / 64 <= K)
        p[point / 64] = 0;
    const bool upper = bit(point - 1) != 0;
    if (upper) {
        quadrant = (quadrant + 1) & 3;
        // 2^point - p, within the words below the point
        std::uint64_t borrow = 0;
        for (int i = 0; i <= K; ++i) {
            const u128 v = static_cast<u128>(0) - p[i] - borrow;
            p[i] = static_cast<std::uint64_t>(v);
            borrow = static_cast<std::uint64_t>(v >> 64) & 1;
        }
        for (int i = point / 64 + 1; i <= K; ++i)
            p[i] = 0;
        if (point % 64 != 0)
            p[point / 64] &= (std::uint64_t{1} << (point % 64)) - 1;
        else if (point / 64 <= K)
            p[point / 64] = 0;
    }
    int top = K;
    while (top >= 0 && p[top] == 0)
        --top;
    if (top < 0)
        return {quadrant, true};
    const int top_bit = 64 * top + 63 - std::countl_zero(p[top]);
    if (point - 1 - top_bit > k_max_leading_zeros)
        return {quadrant, true};
    // f = the 64 N bits from top_bit down, times 2^(top_bit + 1 - point).
    wide<N> f;
    f.negative = upper;
    f.exponent = top_bit + 1 - point;
    for (int j = 0; j < N; ++j) {
        const int low = top_bit + 1 - 64 * N + 64 * j; // lowest bit of word j; never negative here
        const int word = low / 64;
        const int shift = low % 64;
        std::uint64_t v = p[word] >> shift;
        if (shift != 0 && word + 1 <= K)
            v |= p[word + 1] << (64 - shift);
        f.words[j] = v;
    }
    y = multiply(f, k_trig_constants<N>.half_pi);
    return {quadrant, false};
}

// sin y (odd) or cos y (even terms) by Horner's rule in y^2.
template <int N>
wide<N> series(const wide<N>& y, bool cosine) {
    const trig_constants<N>& k = k_trig_constants<N>;
    const wide<N> w = multiply(y, y);
    const int last = k_trig_terms[N / 2 - 1];
    int j = cosine ? (last % 2 == 0 ? last : last + 1) : (last % 2 == 1 ? last : last + 1);
    wide<N> p = k.coefficient[j];
    for (j -= 2; j >= 0; j -= 2)
        p = add(multiply(p, w), k.coefficient[j]);
    return cosine ? p : multiply(p, y);
}

// Is s 2^(e - 64) above pi/4 (0.c90fdaa22168c234c4... 2^0)?
bool above_quarter_pi(std::uint64_t s, int e) {
    return e > 0 || (e == 0 && s > k_quarter_pi.words[0]);
}

template <int N>
rounded64 sine_attempt(const extended_real& x) {
    wide<N> y;
    int quadrant = 0;
    if (above_quarter_pi(x.significand, x.exponent)) {
        const reduced r = reduce<N>(x.significand, x.exponent, y);
        if (r.cut_too_close)
            return {false, false, 0, 0};
        quadrant = r.quadrant;
    } else {
        y = from_integer<N>(false, x.significand, x.exponent - 64);
    }
    wide<N> v = series(y, quadrant % 2 == 1);
    if (quadrant >= 2)
        v = negated(v);
    if (x.negative)
        v = negated(v);
    return round_to_64(v);
}

// The first attempt's constants: the series' coefficients 1/(2 i + 1)! and 1/(2 i)!, those of the
// first terms with the binary point after the top bit, those of the rest (the tails) in one word
// with the point further down; pi/2's significand.
constexpr int k_fast_point = 127;
constexpr int k_fast_head_terms = 8;
constexpr int k_fast_sine_terms = 14;
constexpr int k_fast_cosine_terms = 15;
constexpr int k_sine_tail_point = 112;   // 1/17! < 2^-48.3
constexpr int k_cosine_tail_point = 107; // 1/16! < 2^-44.2
constexpr int k_fast_two_over_pi_words = 4;

struct fast_trig_constants {
    std::array<u128, k_fast_head_terms> sine{};
    std::array<u128, k_fast_head_terms> cosine{};
    std::array<std::uint64_t, k_fast_sine_terms - k_fast_head_terms> sine_tail{};
    std::array<std::uint64_t, k_fast_cosine_terms - k_fast_head_terms> cosine_tail{};
    u128 half_pi = 0;
};

constexpr fast_trig_constants make_fast_trig_constants() {
    fast_trig_constants c;
    for (int i = 0; i < k_fast_head_terms; ++i) {
        c.sine[i] = fixed_from_constant(k_inverse_factorial[2 * i + 1], k_fast_point);
        c.cosine[i] = fixed_from_constant(k_inverse_factorial[2 * i], k_fast_point);
    }
    for (int i = k_fast_head_terms; i < k_fast_sine_terms; ++i)
        c.sine_tail[i - k_fast_head_terms] = static_cast<std::uint64_t>(
            fixed_from_constant(k_inverse_factorial[2 * i + 1], k_sine_tail_point));
    for (int i = k_fast_head_terms; i < k_fast_cosine_terms; ++i)
        c.cosine_tail[i - k_fast_head_terms] = static_cast<std::uint64_t>(
            fixed_from_constant(k_inverse_factorial[2 * i], k_cosine_tail_point));
    c.half_pi = significand_128(k_half_pi);
    return c;
}

constexpr fast_trig_constants k_fast_trig = make_fast_trig_constants();

// sum (-w)^i a_i by Horner's rule, the point after the top bit: the tail's terms in one word with
// w's top word, then the first terms in two.
template <std::size_t Tail>
u128 series_in_w(const std::array<u128, k_fast_head_terms>& head,
                 const std::array<std::uint64_t, Tail>& tail, int tail_point, u128 w) {
    const auto w_high = static_cast<std::uint64_t>(w >> 64);
    std::uint64_t t = tail[Tail - 1];
    for (int i = static_cast<int>(Tail) - 2; i >= 0; --i)
        t = tail[i] - static_cast<std::uint64_t>((static_cast<u128>(w_high) * t) >> 64);
    u128 q = static_cast<u128>(t) << (k_fast_point - tail_point);
    for (int i = k_fast_head_terms - 1; i >= 0; --i)
        q = head[i] - high_product(w, q);
    return q;
}

// |y| = significand 2^(exponent - 128), the significand's top bit set; n mod 4.
struct fast_angle {
    bool negative = false;
    int exponent = 0;
    u128 significand = 0;
    int quadrant = 0;
};

// y = (x 2/pi - n) pi/2 for x = s 2^(e - 64) with pi/4 < x < 2^64 (so 0 <= e <= 64); nothing
// where |y| is too close to zero for the first attempt.
std::optional<fast_angle> fast_reduce(std::uint64_t s, int e) {
    // p = s G, G the first four words of 2/pi as a whole number; x 2/pi ~ p 2^(e - 320).
    std::array<std::uint64_t, k_fast_two_over_pi_words + 1> p{};
    std::uint64_t carry = 0;
    for (int i = 0; i < k_fast_two_over_pi_words; ++i) {
        const u128 t =
            static_cast<u128>(s) * k_two_over_pi[k_fast_two_over_pi_words - 1 - i] + carry;
        p[i] = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    p[k_fast_two_over_pi_words] = carry;
    // The 192 bits below the point, high:low, and the whole part's last two bits.
    u128 high =
        (static_cast<u128>(shifted_word(p[4], p[3], e)) << 64) | shifted_word(p[3], p[2], e);
    std::uint64_t low = shifted_word(p[2], p[1], e);
    const std::uint64_t whole = e == 0 ? 0 : p[4] >> (64 - e);
    fast_angle y;
    y.negative = (high >> 127) != 0; // the rest is a half or more: f - 1, from the next n
    y.quadrant = static_cast<int>((whole + (y.negative ? 1 : 0)) & 3);
    if (y.negative) { // 2^192 - the rest
        high = 0 - high - (low != 0 ? 1 : 0);
        low = 0 - low;
    }
    // |f| = high:low 2^-192 to its leading 128 bits, if it has at most 64 leading zeros.
    u128 f = 0;
    int zeros = 0;
    if ((high >> 64) != 0) {
        zeros = std::countl_zero(static_cast<std::uint64_t>(high >> 64));
        f = (static_cast<u128>(shifted_word(static_cast<std::uint64_t>(high >> 64),
                                            static_cast<std::uint64_t>(high), zeros))
             << 64) |
            shifted_word(static_cast<std::uint64_t>(high), low, zeros);
    } else if ((high >> 63) != 0) {
        zeros = 64;
        f = (high << 64) | low;
    } else {
        return std::nullopt;
    }
    // |f| = f 2^(-128 - zeros); |y| = |f| pi/2, pi/2 = 0.c90f... 2^1.
    y.significand = high_product(f, k_fast_trig.half_pi); // at least 2^126
    y.exponent = 1 - zeros - shift_to_top_bit(y.significand);
    return y;
}

// sin y or cos y, rounded; y.exponent <= 0.
rounded64 fast_series(const fast_angle& y, bool cosine) {
    // w = y^2 with the point above the top bit.
    const int w_shift = -2 * y.exponent;
    const u128 square = high_product(y.significand, y.significand); // y^2 2^(128 - 2 exponent)
    const u128 w = w_shift >= 128 ? 0 : square >> w_shift;
    const fast_trig_constants& k = k_fast_trig;
    if (cosine) {
        u128 q = series_in_w(k.cosine, k.cosine_tail, k_cosine_tail_point, w); // cos y 2^127
        const int shift = shift_to_top_bit(q);
        return round_to_64(detail::split(false, 1 - shift, q));
    }
    const u128 q = series_in_w(k.sine, k.sine_tail, k_sine_tail_point, w);
    // sin y = |y| q 2^(exponent - 255): the product is at least 2^125 and below 2^127.
    u128 product = high_product(y.significand, q) << 1;
    const int shift = 1 + shift_to_top_bit(product);
    return round_to_64(detail::split(y.negative, y.exponent + 1 - shift, product));
}

rounded64 sine_fast_attempt(const extended_real& x) {
    fast_angle y;
    if (x.what != extended_real::kind::finite || x.exponent > 64) // not an argument of the sine
        return {false, false, 0, 0};
    if (above_quarter_pi(x.significand, x.exponent)) {
        const std::optional<fast_angle> reduced = fast_reduce(x.significand, x.exponent);
        if (!reduced)
            return {false, false, 0, 0};
        y = *reduced;
    } else {
        y.exponent = x.exponent;
        y.significand = static_cast<u128>(x.significand) << 64;
    }
    rounded64 r = fast_series(y, y.quadrant % 2 == 1);
    r.negative = r.negative != (y.quadrant >= 2);
    r.negative = r.negative != x.negative;
    return r;
}
} // namespace

extended_real remainder_by_pi_times_2_62(const extended_real& x) {
    // |x| = s 2^(e - 64) with e - 64 >= 0: (s (2^(e - 64) mod P)) mod P.
    std::uint64_t power = 1;
    for (int i = 0; i < x.exponent - 64; ++i) {
        const u128 doubled = static_cast<u128>(power) * 2;
        power = static_cast<std::uint64_t>(doubled % k_pi_times_2_62);
    }
    const auto rest =
        static_cast<std::uint64_t>(static_cast<u128>(x.significand) * power % k_pi_times_2_62);
    extended_real r;
    r.negative = x.negative;
    if (rest != 0) {
        const int shift = std::countl_zero(rest);
        r.significand = rest << shift;
        r.exponent = 64 - shift;
    }
    return r;
}

namespace {

extended_real sine_wide(const extended_real& x) {
    if (const rounded64 r = sine_attempt<2>(x); r.decided)
        return from_rounded(r);
    if (const rounded64 r = sine_attempt<4>(x); r.decided)
        return from_rounded(r);
    return from_rounded(sine_attempt<8>(x));
}

} // namespace

extended_real extended_sine(const extended_real& x) {
    if (x.is_zero())
        return x;
    if (const rounded64 r = sine_fast_attempt(x); r.decided)
        return from_rounded(r);
    return sine_wide(x);
}

std::optional<extended_real> extended_sine_fast(const extended_real& x) {
    if (x.is_zero())
        return x;
    if (const rounded64 r = sine_fast_attempt(x); r.decided)
        return from_rounded(r);
    return std::nullopt;
}

extended_real extended_sine_wide(const extended_real& x) {
    if (x.is_zero())
        return x;
    return sine_wide(x);
}

} // namespace omnidir
