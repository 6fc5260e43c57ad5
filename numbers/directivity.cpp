// The directivity estimate.
#include "numbers/directivity.h"

#include <bit>
#include <cmath>

#include "numbers/extended_log10.h"
#include "numbers/extended_sine.h"
#include "numbers/kept_estimates.h"

namespace omnidir {
namespace {

// The 1.0 of the reciprocal and the 10.0 of the products are exact in extended_real's steps.
constexpr float k_numerator = std::bit_cast<float>(0x42CA0000u);

constexpr int k_domain_error = 6201;
constexpr int k_sing_error = 6202;

} // namespace

std::string_view math_error_text(math_error e) {
    const bool sine = e.function == math_function::sine;
    if (e.kind == math_error_kind::sing)
        return sine ? "sin: SING error" : "log10: SING error";
    return sine ? "sin: DOMAIN error" : "log10: DOMAIN error";
}

int math_error_number(math_error e) {
    return e.kind == math_error_kind::sing ? k_sing_error : k_domain_error;
}

math_outcome sine_outcome(const extended_real& radians) {
    if (radians.what != extended_real::kind::finite)
        return {radians, math_error{math_function::sine, math_error_kind::domain}};
    // Arguments of 2^63 and more are first reduced by pi * 2^62, a multiple of 2 pi held with a
    // 64-bit significand. The remainder truncates the quotient, as the processor's partial
    // remainder does; it is exact, so the reduced argument carries no rounding of its own.
    if (radians.exponent >= k_reduction_exponent && !radians.is_zero())
        return {extended_sine(remainder_by_pi_times_2_62(radians)), std::nullopt};
    return {extended_sine(radians), std::nullopt};
}

math_outcome log10_outcome(double x) {
    if (std::isnan(x) || x < 0.0)
        return {to_extended(x), math_error{math_function::log10, math_error_kind::domain}};
    if (x == 0.0)
        return {to_extended(x), math_error{math_function::log10, math_error_kind::sing}};
    return {extended_log10(x), std::nullopt};
}

estimate_outcome aiming_term(float theta, float dtr) {
    // Rounded to single precision before the sum.
    const double a = static_cast<double>(theta) * static_cast<double>(dtr);
    const math_outcome s = sine_outcome(to_extended(a));
    if (s.error)
        return {0.0f, s.error};
    const double r = reciprocal_to_double(s.value);
    const math_outcome log_r = log10_outcome(r);
    if (log_r.error)
        return {0.0f, log_r.error};
    return {static_cast<float>(ten_times_to_double(log_r.value)), std::nullopt};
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
    return {ten_times_to_double(log_q.value), std::nullopt};
}

estimate_outcome estimate_directivity(float beamw, float theta, float dtr) {
    const estimate_outcome t1 = aiming_term(theta, dtr);
    if (t1.error)
        return t1;
    const term_outcome t2 = beamwidth_term(beamw);
    if (t2.error)
        return {0.0f, t2.error};
    return {sum_of_terms(beamw, t1.value, t2.value), std::nullopt};
}

float sum_of_terms(float beamw, float aiming, double beamwidth) {
    if (const std::optional<float> kept = kept_estimate(beamw, aiming))
        return *kept;
    return static_cast<float>(beamwidth + static_cast<double>(aiming));
}

} // namespace omnidir
