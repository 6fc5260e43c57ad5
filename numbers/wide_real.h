// A binary floating-point number with a significand of N 64-bit words, for the 64-bit sine and
// logarithm of the directivity estimate: multiplication and addition that cut toward zero, and
// the rounding to a 64-bit significand that says when it cannot decide.
//
// Error of one operation: the result is cut to 64 N bits, so a product is below the exact product
// by less than one unit in its last place, a relative error under u = 2^(1 - 64 N). A sum carries
// one guard word below the larger operand: a sum of two numbers of one sign is within 2u, and a
// difference that cancels c < 64 leading bits within 2^c * 2^(-64 N) + u of its exact value
// (the part of the smaller operand below the guard word is the only other loss).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "numbers/extended_real.h"
#include "numbers/integer_128.h"

namespace omnidir::extended {

// A constant as the generator writes it: 0.m * 2^exponent, m eight words from the top.
struct wide_constant {
    bool negative;
    int exponent;
    std::uint64_t words[8];
};

// 0.m * 2^exponent with m normalised (top bit set), words[N - 1] the most significant; zero has
// every word zero.
template <int N>
struct wide {
    bool negative = false;
    int exponent = 0;
    std::array<std::uint64_t, N> words{};

    bool is_zero() const { return words[N - 1] == 0; }
};

template <int N>
constexpr wide<N> from_constant(const wide_constant& c) {
    static_assert(N <= 8);
    wide<N> w;
    w.negative = c.negative;
    w.exponent = c.exponent;
    for (int i = 0; i < N; ++i)
        w.words[N - 1 - i] = c.words[i];
    return w;
}

// magnitude * 2^scale, exactly.
template <int N>
wide<N> from_integer(bool negative, std::uint64_t magnitude, int scale) {
    wide<N> w;
    if (magnitude == 0)
        return w;
    const int shift = std::countl_zero(magnitude);
    w.negative = negative;
    w.words[N - 1] = magnitude << shift;
    w.exponent = 64 - shift + scale;
    return w;
}

template <int N>
wide<N> negated(wide<N> a) {
    a.negative = !a.negative;
    return a;
}

// The product, cut toward zero to N words.
template <int N>
wide<N> multiply(const wide<N>& a, const wide<N>& b) {
    if (a.is_zero() || b.is_zero())
        return wide<N>{};
    std::array<std::uint64_t, 2 * N> p{};
    for (int i = 0; i < N; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < N; ++j) {
            const u128 t = static_cast<u128>(a.words[i]) * b.words[j] + p[i + j] + carry;
            p[i + j] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> 64);
        }
        p[i + N] = carry;
    }
    wide<N> r;
    r.negative = a.negative != b.negative;
    r.exponent = a.exponent + b.exponent;
    if ((p[2 * N - 1] >> 63) == 0) { // a product of two fractions in [1/2, 1) may lie below 1/2
        for (int i = 2 * N - 1; i > 0; --i)
            p[i] = (p[i] << 1) | (p[i - 1] >> 63);
        p[0] <<= 1;
        --r.exponent;
    }
    for (int i = 0; i < N; ++i)
        r.words[i] = p[N + i];
    return r;
}

namespace detail {

// Is |a| below |b|?
template <int N>
bool below(const wide<N>& a, const wide<N>& b) {
    if (a.is_zero())
        return !b.is_zero();
    if (b.is_zero())
        return false;
    if (a.exponent != b.exponent)
        return a.exponent < b.exponent;
    for (int i = N - 1; i >= 0; --i)
        if (a.words[i] != b.words[i])
            return a.words[i] < b.words[i];
    return false;
}

} // namespace detail

// The sum, cut toward zero to N words.
template <int N>
wide<N> add(const wide<N>& x, const wide<N>& y) {
    if (y.is_zero())
        return x;
    if (x.is_zero())
        return y;
    const bool swap = detail::below(x, y);
    const wide<N>& a = swap ? y : x;
    const wide<N>& b = swap ? x : y;
    // N + 1 words: a's words over a guard word, and b shifted right to a's exponent.
    constexpr int W = N + 1;
    std::array<std::uint64_t, W> s{};
    std::array<std::uint64_t, W> t{};
    for (int i = 0; i < N; ++i) {
        s[i + 1] = a.words[i];
        t[i + 1] = b.words[i];
    }
    const long long d = static_cast<long long>(a.exponent) - b.exponent;
    if (d >= 64 * W) {
        t.fill(0);
    } else if (d > 0) {
        const int words = static_cast<int>(d / 64);
        const int bits = static_cast<int>(d % 64);
        for (int i = 0; i < W; ++i) {
            const int from = i + words;
            std::uint64_t v = from < W ? t[from] >> bits : 0;
            if (bits != 0 && from + 1 < W)
                v |= t[from + 1] << (64 - bits);
            t[i] = v;
        }
    }
    wide<N> r;
    r.negative = a.negative;
    r.exponent = a.exponent;
    if (a.negative == b.negative) {
        std::uint64_t carry = 0;
        for (int i = 0; i < W; ++i) {
            const u128 v = static_cast<u128>(s[i]) + t[i] + carry;
            s[i] = static_cast<std::uint64_t>(v);
            carry = static_cast<std::uint64_t>(v >> 64);
        }
        if (carry != 0) {
            for (int i = 0; i < W - 1; ++i)
                s[i] = (s[i] >> 1) | (s[i + 1] << 63);
            s[W - 1] = (s[W - 1] >> 1) | (std::uint64_t{1} << 63);
            ++r.exponent;
        }
    } else {
        std::uint64_t borrow = 0;
        for (int i = 0; i < W; ++i) {
            const u128 v = static_cast<u128>(s[i]) - t[i] - borrow;
            s[i] = static_cast<std::uint64_t>(v);
            borrow = static_cast<std::uint64_t>(v >> 64) & 1;
        }
        int top = W - 1;
        while (top >= 0 && s[top] == 0)
            --top;
        if (top < 0)
            return wide<N>{}; // exact cancellation
        const int shift = (W - 1 - top) * 64 + std::countl_zero(s[top]);
        const int words = shift / 64;
        const int bits = shift % 64;
        for (int i = W - 1; i >= 0; --i) {
            const int from = i - words;
            std::uint64_t v = from >= 0 ? s[from] << bits : 0;
            if (bits != 0 && from - 1 >= 0)
                v |= s[from - 1] >> (64 - bits);
            s[i] = v;
        }
        r.exponent -= shift;
    }
    for (int i = 0; i < N; ++i)
        r.words[i] = s[i + 1];
    return r;
}

// Two words, the attempt nearly every argument ends with: the same cuts, on 128-bit integers.
namespace detail {

inline u128 joined(const wide<2>& w) {
    return (static_cast<u128>(w.words[1]) << 64) | w.words[0];
}

inline wide<2> split(bool negative, int exponent, u128 m) {
    wide<2> w;
    w.negative = negative;
    w.exponent = exponent;
    w.words[0] = static_cast<std::uint64_t>(m);
    w.words[1] = static_cast<std::uint64_t>(m >> 64);
    return w;
}

inline int leading_zeros(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? std::countl_zero(high)
                     : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

} // namespace detail

template <>
inline wide<2> multiply<2>(const wide<2>& a, const wide<2>& b) {
    if (a.is_zero() || b.is_zero())
        return wide<2>{};
    const u128 low = static_cast<u128>(a.words[0]) * b.words[0];
    const u128 cross1 = static_cast<u128>(a.words[1]) * b.words[0];
    const u128 cross2 = static_cast<u128>(a.words[0]) * b.words[1];
    const u128 high = static_cast<u128>(a.words[1]) * b.words[1];
    // The product's words w3 w2 w1 w0; w1 is kept for the shift of a product below 1/2.
    const u128 w1_sum = (low >> 64) + static_cast<std::uint64_t>(cross1) +
                        static_cast<std::uint64_t>(cross2); // below 3 2^64
    const auto w1 = static_cast<std::uint64_t>(w1_sum);
    const u128 top = high + (cross1 >> 64) + (cross2 >> 64) + (w1_sum >> 64); // cannot overflow
    int exponent = a.exponent + b.exponent;
    u128 m = top;
    if ((m >> 127) == 0) {
        m = (m << 1) | (w1 >> 63);
        --exponent;
    }
    return detail::split(a.negative != b.negative, exponent, m);
}

template <>
inline wide<2> add<2>(const wide<2>& x, const wide<2>& y) {
    if (y.is_zero())
        return x;
    if (x.is_zero())
        return y;
    const bool swap = detail::below(x, y);
    const wide<2>& a = swap ? y : x;
    const wide<2>& b = swap ? x : y;
    const u128 ma = detail::joined(a);
    const u128 mb = detail::joined(b);
    const long long d = static_cast<long long>(a.exponent) - b.exponent;
    // b shifted right by d: its 128 bits at a's places and the guard word below them.
    u128 t = 0;
    std::uint64_t guard = 0;
    if (d == 0) {
        t = mb;
    } else if (d < 64) {
        t = mb >> d;
        guard = static_cast<std::uint64_t>(mb << (64 - d));
    } else if (d < 128) {
        t = mb >> d;
        guard = static_cast<std::uint64_t>(mb >> (d - 64));
    } else if (d < 192) {
        guard = static_cast<std::uint64_t>(mb >> (d - 64));
    }
    if (a.negative == b.negative) {
        const u128 sum = ma + t;
        if (sum < ma) // carried out of the top bit
            return detail::split(a.negative, a.exponent + 1, (sum >> 1) | (u128{1} << 127));
        return detail::split(a.negative, a.exponent, sum);
    }
    const std::uint64_t g = 0 - guard;
    const u128 hi = ma - t - (guard != 0 ? 1 : 0);
    if (hi == 0) {
        if (g == 0)
            return wide<2>{}; // exact cancellation
        const int shift = std::countl_zero(g);
        return detail::split(a.negative, a.exponent - 64 - shift,
                             static_cast<u128>(g << shift) << 64);
    }
    const int shift = detail::leading_zeros(hi);
    u128 m = hi << shift;
    if (shift > 64)
        m |= static_cast<u128>(g) << (shift - 64);
    else if (shift > 0)
        m |= static_cast<u128>(g >> (64 - shift));
    return detail::split(a.negative, a.exponent - shift, m);
}

// The 64-bit rounding of a wide value: sign, exponent and significand of 0.s * 2^exponent, or
// no decision. The value may be off by up to k_undecided_units units of its last word's last
// place; rounding to nearest is decided only when no value that close lies on the other side of
// the halfway point between two 64-bit neighbours.
inline constexpr std::uint64_t k_undecided_units = std::uint64_t{1} << 24;

struct rounded64 {
    bool decided;
    bool negative;
    int exponent;
    std::uint64_t significand;
};

// A decided rounding as the 64-bit value it stands for.
inline extended_real from_rounded(const rounded64& r) {
    extended_real x;
    x.negative = r.negative;
    x.exponent = r.exponent;
    x.significand = r.significand;
    return x;
}

template <int N>
rounded64 round_to_64(const wide<N>& w) {
    static_assert(N >= 2);
    rounded64 r{true, w.negative, w.exponent, w.words[N - 1]};
    if (w.is_zero())
        return r;
    constexpr std::uint64_t k_half = std::uint64_t{1} << 63;
    // The words below the top one against half a unit: above, below or too close to tell.
    bool middle_zero = true;
    bool middle_ones = true;
    for (int i = 1; i < N - 2; ++i) {
        middle_zero = middle_zero && w.words[i] == 0;
        middle_ones = middle_ones && w.words[i] == ~std::uint64_t{0};
    }
    const std::uint64_t next = w.words[N - 2];
    if (N == 2) {
        const std::uint64_t distance = next >= k_half ? next - k_half : k_half - next;
        if (distance <= k_undecided_units)
            r.decided = false;
    } else if ((next == k_half && middle_zero && w.words[0] <= k_undecided_units) ||
               (next == k_half - 1 && middle_ones && w.words[0] >= -k_undecided_units)) {
        r.decided = false;
    }
    if (next >= k_half) {
        if (++r.significand == 0) {
            r.significand = k_half;
            ++r.exponent;
        }
    }
    return r;
}

} // namespace omnidir::extended
