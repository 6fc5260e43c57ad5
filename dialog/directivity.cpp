// The directivity estimate.
#include "dialog/directivity.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dialog/extended_sine.h"
#include "runtime/diagnostics.h"

namespace omnidir {
namespace {

constexpr float k_one = std::bit_cast<float>(0x3F800000u);
constexpr float k_ten = std::bit_cast<float>(0x41200000u);
constexpr float k_numerator = std::bit_cast<float>(0x42CA0000u);

constexpr int k_domain_error = 6201;
constexpr int k_sing_error = 6202;
constexpr int k_math_category = 15;

// Arguments this large are first reduced by pi * 2^62, a multiple of 2 pi held with a 64-bit
// significand. The remainder truncates the quotient, as the processor's partial remainder does;
// it is exact, so the reduced argument carries no rounding of its own.
constexpr long double k_reduction_limit = 0x1p63L;
constexpr long double k_pi_times_2_62 = 0xc.90fdaa22168c235p+60L;

// Is hi, with its 64-bit significand, exactly halfway between two doubles? Only then can the
// part below hi's last place change the rounding to double; elsewhere hi decides alone. In the
// double range the halfway bit is bit 10 of the explicit 64-bit significand.
// Another long double format (aarch64's 113-bit one) always takes the exact path: the bit test
// below reads the x87 layout only.
static_assert(std::numeric_limits<long double>::digits >= 64, "a long double wider than double");
bool halfway_between_doubles(long double hi) {
    if constexpr (std::numeric_limits<long double>::digits != 64)
        return true;
    if (!(std::fabs(hi) >= 0x1p-1022L && std::fabs(hi) <= 0x1p1023L))
        return true; // out of the double's normal range: take the exact path
    std::uint64_t significand = 0;
    std::memcpy(&significand, &hi, sizeof significand);
    constexpr std::uint64_t k_below_double = (1u << 11) - 1;
    constexpr std::uint64_t k_halfway = 1u << 10;
    return (significand & k_below_double) == k_halfway;
}

// The exact product ten * x, rounded once to double precision, as the processor multiplies a
// 64-bit logarithm by a double.
double times_ten(long double x) {
    const long double ten = k_ten;
    const long double p = ten * x;
    if (!halfway_between_doubles(p))
        return static_cast<double>(p);
    return round_to_double(p, std::fmal(ten, x, -p));
}

// The exact quotient one / s, rounded once to double precision.
double reciprocal(long double s) {
    const long double one = k_one;
    const long double q = one / s;
    if (!halfway_between_doubles(q))
        return static_cast<double>(q);
    // The remainder's sign, over s, tells on which side of q the true quotient lies.
    return round_to_double(q, std::fmal(-q, s, one) / s);
}

[[noreturn]] void report(math_error e) {
    __FF_puterr(math_error_number(e), math_error_text(e), k_math_category);
}

long double reported(const math_outcome& o) {
    if (o.error)
        report(*o.error);
    return o.value;
}

} // namespace

double round_to_double(long double hi, long double lo) {
    const double d = static_cast<double>(hi);
    if (lo == 0.0L || !std::isfinite(hi))
        return d;
    const long double back = d;
    if (back == hi) {
        // hi is a double already: lo only decides when it reaches half a unit, which it cannot.
        return d;
    }
    const double toward = std::nextafter(d, hi > back ? INFINITY : -INFINITY);
    const long double midpoint = (back + static_cast<long double>(toward)) / 2.0L;
    if (hi != midpoint)
        return d; // not a tie: rounding hi is rounding hi + lo
    // A tie of hi alone, broken by the processor to even; the true value lies on lo's side.
    const bool beyond = (lo > 0.0L) == (toward > d);
    return beyond ? toward : d;
}

std::string_view math_error_text(math_error e) {
    const bool sine = e.function == math_function::sine;
    if (e.kind == math_error_kind::sing)
        return sine ? "sin: SING error" : "log10: SING error";
    return sine ? "sin: DOMAIN error" : "log10: DOMAIN error";
}

int math_error_number(math_error e) {
    return e.kind == math_error_kind::sing ? k_sing_error : k_domain_error;
}

math_outcome sine_outcome(long double radians) {
    if (!std::isfinite(radians))
        return {radians, math_error{math_function::sine, math_error_kind::domain}};
    if (std::fabs(radians) >= k_reduction_limit)
        radians = std::fmod(radians, k_pi_times_2_62);
    return {extended_sine(radians), std::nullopt};
}

math_outcome log10_outcome(long double x) {
    if (std::isnan(x) || x < 0.0L)
        return {x, math_error{math_function::log10, math_error_kind::domain}};
    if (x == 0.0L)
        return {x, math_error{math_function::log10, math_error_kind::sing}};
    return {std::log10(x), std::nullopt};
}

long double checked_sine(long double radians) {
    return reported(sine_outcome(radians));
}

long double checked_log10(long double x) {
    return reported(log10_outcome(x));
}

estimate_outcome aiming_term(float theta, float dtr) {
    // Rounded to single precision before the sum.
    const double a = static_cast<double>(theta) * static_cast<double>(dtr);
    const math_outcome s = sine_outcome(a);
    if (s.error)
        return {0.0f, s.error};
    const double r = reciprocal(s.value);
    const math_outcome log_r = log10_outcome(r);
    if (log_r.error)
        return {0.0f, log_r.error};
    return {static_cast<float>(times_ten(log_r.value)), std::nullopt};
}

term_outcome beamwidth_term(float beamw) {
    // The square first, then the coefficient.
    const double bw = static_cast<double>(beamw);
    const double b = (bw * bw) * static_cast<double>(k_beamwidth_coefficient);
    const double d = bw - b;
    const double q = static_cast<double>(k_numerator) / d;
    const math_outcome log_q = log10_outcome(q);
    if (log_q.error)
        return {0.0, log_q.error};
    return {times_ten(log_q.value), std::nullopt};
}

estimate_outcome estimate_directivity(float beamw, float theta, float dtr) {
    const estimate_outcome t1 = aiming_term(theta, dtr);
    if (t1.error)
        return t1;
    const term_outcome t2 = beamwidth_term(beamw);
    if (t2.error)
        return {0.0f, t2.error};
    const double sum = t2.value + static_cast<double>(t1.value);
    return {static_cast<float>(sum), std::nullopt};
}

float directivity_estimate(float beamw, float theta, float dtr) {
    const estimate_outcome o = estimate_directivity(beamw, theta, dtr);
    if (o.error)
        report(*o.error);
    return o.value;
}

} // namespace omnidir
