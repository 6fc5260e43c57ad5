// The 64-bit sine.
//
// Arguments up to pi/4 go to the series as they are. Above, x (below 2^64) is multiplied exactly
// by 2/pi cut to 64 (N + 4) bits; the nearest whole number n of the product picks sin or cos
// and its sign, and f, the rest in [-1/2, 1/2], gives y = f pi/2 in [-pi/4, pi/4]. The cut
// of 2/pi leaves f within x 2^(-64 (N + 4)) < 2^(-64 (N + 3)) of its true value: while f keeps
// at most 120 leading zero bits below the point, that is below 2^(-64 N - 8) of f. (No argument
// of the estimate comes near: a whole number below 2^64 lies at least about 2^-64 from a
// multiple of pi/2.) A wider f would take a wider attempt.
//
// The series: sin y = y (1 - y^2/3! + ...), cos y = 1 - y^2/2! + ..., to the term below
// 2^-(64 N - 16) of the value. By Horner's rule in w = y^2 <= 0.617, each step's term is below a
// tenth of the one before, so each step adds at most 2 u_N (u_N = 2^(1 - 64 N)), the whole series
// at most (2 K + 4) u_N for K <= 48 steps, and with f, y and w at most 2^7 u_N; with the terms left
// out, within 2^-(64 N - 17) of the value, 2^18 units of the wide result's last place, inside
// round_to_64's margin of 2^24. The sine of a non-zero
// 64-bit value is never rational, so a wider attempt always decides in the end.
#include "dialog/extended_sine.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "dialog/extended_constants.h"
#include "dialog/wide_real.h"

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

extended_real extended_sine(const extended_real& x) {
    if (x.is_zero())
        return x;
    auto result = [](const rounded64& r) {
        extended_real v;
        v.negative = r.negative;
        v.exponent = r.exponent;
        v.significand = r.significand;
        return v;
    };
    if (const rounded64 r = sine_attempt<2>(x); r.decided)
        return result(r);
    if (const rounded64 r = sine_attempt<4>(x); r.decided)
        return result(r);
    return result(sine_attempt<8>(x));
}

} // namespace omnidir
