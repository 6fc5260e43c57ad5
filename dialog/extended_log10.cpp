// The 64-bit common logarithm.
//
// x = m 2^e with m in [sqrt(2)/2, sqrt(2)), and log10 x = (e ln 2 + ln m) / ln 10. A table of
// 91 short reciprocals c (nine bits over 256) takes m to 1 + u = m c, exactly, with
// |u| <= 0.0065, and ln m = ln(1 + u) - ln c; the series of ln(1 + u) runs to the term below
// 2^-(64 N - 16) of u.
//
// Error bound, with u_N = 2^(1 - 64 N) the cut of one wide operation (dialog/wide_real.h) and
// the constants cut to 512 bits: the series by Horner's rule, K terms whose ratio is below
// 0.0065, is within (2 K + 2) u_N + 2^-(64 N - 16) of ln(1 + u); the table's ln c is within u_N.
// Where c != 1, |ln m| >= ln(128 / 127.5) and |u| <= 0.0065 make the sum ln(1 + u) - ln c lose at
// most a factor 1 + 2 * 0.0065 / 0.0039 < 4.4 of its operands' precision; where c = 1, ln m is the
// series alone. Where e != 0, |e ln 2| >= 0.693 > 2 |ln m|, so e ln 2 + ln m loses at most a
// factor 3. Two more products. In all, the wide result is within 13 (2 K + 8) u_N + 13 2^-(64 N
// - 16) < 2^-(64 N - 21) of log10 x for K <= 72, that is within 2^22 units of its last place:
// round_to_64's margin of 2^24 units covers it. The one exact case, log10 10^k = k for the powers
// of ten that are doubles, is answered first; no other double has a rational logarithm, so a wider
// attempt always decides in the end (the sweeps show that two words decide every argument the
// estimate gives the logarithm but a handful, and four words decide those).
#include "dialog/extended_log10.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dialog/extended_constants.h"
#include "dialog/wide_real.h"

namespace omnidir {
namespace {

using namespace extended;

// The smallest 53-bit significand at or above sqrt(2) * 2^52.
constexpr std::uint64_t k_sqrt2_significand = 6369051672525773u;
constexpr int k_exact_powers_of_ten = 23; // 10^0 .. 10^22 are doubles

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

extended_real from_rounded(const rounded64& r) {
    extended_real x;
    x.negative = r.negative;
    x.exponent = r.exponent;
    x.significand = r.significand;
    return x;
}

} // namespace

extended_real extended_log10(double x) {
    if (std::isinf(x))
        return to_extended(x);
    double power = 1.0;
    for (int k = 0; k < k_exact_powers_of_ten; ++k, power *= 10.0) {
        if (x == power)
            return to_extended(static_cast<double>(k));
    }
    const extended_real w = to_extended(x); // significand * 2^(exponent - 64)
    // A 53-bit significand m with x = m 2^(exponent - 53) = (m 2^-52) 2^(exponent - 1).
    std::uint64_t m = w.significand >> 11;
    int f = 52;
    int e = w.exponent - 1;
    if (m >= k_sqrt2_significand) {
        f = 53;
        ++e;
    }
    if (const rounded64 r = log10_attempt<2>(m, f, e); r.decided)
        return from_rounded(r);
    if (const rounded64 r = log10_attempt<4>(m, f, e); r.decided)
        return from_rounded(r);
    return from_rounded(log10_attempt<8>(m, f, e));
}

} // namespace omnidir
