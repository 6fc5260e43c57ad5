// The extended-precision sine.
//
// The library reduces every argument above pi/4 with its general multi-word reduction, the
// costliest part of the estimate. The reduction leaves y0 + y1 = x - n pi/2, with y0 the 64-bit
// rounding and y1 the part below it, and the library then evaluates sin or cos at that pair. Below
// k_tail_unused its kernels evaluate a polynomial in y0 alone: there the sine or cosine of y0,
// which the library computes without any reduction, is its result for x. Above, the kernels use
// y1 as well, which no public entry takes, so those arguments go to the library as they are.
// The on-demand sweep tests/sweep/extended_sine_sweep.cpp holds this against the library for
// every finite single-precision Theta.
#include "dialog/extended_sine.h"

#include <cmath>

namespace omnidir {
namespace {

// pi/2 in three parts: the first two of 32 bits, so that n times each (n <= 2) and the
// differences below are exact; the third rounded to 64 bits, 2^-135 short of pi/2.
constexpr long double k_half_pi_1 = 0xc90fdaa2p-31L;
constexpr long double k_half_pi_2 = 0x85a308d3p-65L;
constexpr long double k_half_pi_3 = 0x98cc51701b839a25p-132L;
// pi rounded to 64 bits, above pi: every Theta from -180 to 180 degrees lies within.
constexpr long double k_pi = 0xc90fdaa22168c235p-62L;
constexpr long double k_three_quarter_pi = 2.356194490192344928846982537459627163L;
// Below this the library's kernels ignore the low part of the reduced argument.
constexpr long double k_tail_unused = 0.1484375L;

} // namespace

long double extended_sine(long double x) {
    const long double ax = std::fabs(x);
    if (!(ax <= k_pi))
        return std::sin(x);
    const long double n = ax > k_three_quarter_pi ? 2.0L : 1.0L;
    const long double exact = (ax - n * k_half_pi_1) - n * k_half_pi_2;
    const long double y = exact - n * k_half_pi_3;
    if (!(std::fabs(y) < k_tail_unused))
        return std::sin(x);
    const long double s = n == 1.0L ? std::cos(y) : -std::sin(y);
    return x < 0.0L ? -s : s;
}

} // namespace omnidir
