// The exact directivities of the sin^n, Gaussian-ring and line-source families.
//
// Each pattern is axisymmetric with its maximum 1 at Theta, so D = 2 / I with
// I = integral over [0, pi] of U(theta) sin(theta) d theta.
// - sin^n: I = B(1/2, n/2 + 1) = sqrt(pi) Gamma(n/2 + 1) / Gamma(n/2 + 3/2), so
//   D = 2 Gamma(m + 1/2) / (sqrt(pi) Gamma(m)) with m = n/2 + 1.
// - line: with c = cos(theta), I = (1/X) [G(X (1 - cos Theta)) + G(X (1 + cos Theta))], where
//   G(v) = integral from 0 to v of sinc^2 = Si(2v) - sin^2(v)/v, so D = 2X / (G(..) + G(..)).
// - gaussian: the Gaussian integral over the whole line in closed form, plus the two tails
//   beyond the poles, by quadrature, for a ring wide enough or near enough a pole to reach them.
#include "numbers/exact_directivity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numbers/adaptive_quadrature.h"
#include "numbers/transcendental_functions.h"

namespace omnidir {
namespace {

constexpr double k_pi = std::numbers::pi;
constexpr double k_radians_per_degree = k_pi / 180.0;
// What the quadratures aim at: well below the 1e-12 that the two methods are held to.
constexpr double k_tolerance = 1e-14;
// The exponent a (theta - Theta)^2 past which the Gaussian ring is left out.
constexpr double k_gaussian_reach = 60.0;
// A part of an integral this far below the whole does not change its double.
constexpr double k_negligible_tail = 1e-17;

// sin of an angle in [0, pi], taken from the nearer pole: exactly 0 at both.
double sine_from_pole(double theta) {
    return theta <= k_pi / 2 ? std::sin(theta) : std::sin(k_pi - theta);
}

exact_outcome from_integral(double integral, double parameter) {
    exact_outcome o;
    o.parameter = parameter;
    if (!(integral > 0) || !std::isfinite(integral)) {
        o.status = exact_status::no_convergence;
        return o;
    }
    o.directivity = 2.0 / integral;
    if (!std::isfinite(o.directivity)) {
        // A beam so narrow that its integral is below the doubles' range.
        o.status = exact_status::not_finite;
        return o;
    }
    o.directivity_db = 10.0 * std::log10(o.directivity);
    return o;
}

exact_outcome failed(exact_status s) {
    exact_outcome o;
    o.status = s;
    return o;
}

exact_status row_check(double beamwidth_deg, double theta_deg) {
    if (!std::isfinite(beamwidth_deg) || !std::isfinite(theta_deg))
        return exact_status::not_finite;
    if (!(beamwidth_deg > 0 && beamwidth_deg < 180))
        return exact_status::beamwidth_outside;
    if (!(theta_deg > 0 && theta_deg < 180))
        return exact_status::theta_outside;
    return exact_status::ok;
}

exact_outcome gaussian_directivity(double a, double theta_deg, exact_method method) {
    const double centre = theta_deg * k_radians_per_degree;
    auto u = [a, centre](double theta) {
        const double d = theta - centre;
        return std::exp(-a * d * d) * sine_from_pole(theta);
    };
    if (method == exact_method::quadrature) {
        const quadrature_result q = integrate_adaptive(u, 0.0, k_pi, k_tolerance, &centre, 1);
        if (q.status != exact_status::ok)
            return failed(q.status);
        return from_integral(q.value, a);
    }
    // The ring over the whole line is a Gaussian integral in closed form,
    //   integral of exp(-a (t - Theta)^2) sin t dt = sqrt(pi/a) exp(-1/(4a)) sin Theta,
    // and the parts beyond the poles that the pattern cuts off come back as two tails,
    //   tail(c) = integral from 0 to infinity of exp(-a (s + c)^2) sin s ds,
    // with c = Theta (beyond 0) and c = pi - Theta (beyond pi): the integral over [0, pi] is
    // the whole line's plus both (sin is negative just past either pole, so they add, with no
    // cancellation). |tail(c)| <= sqrt(pi/a) exp(-a c^2) / 2: a tail below 1e-17 of the whole
    // is left out, which for every beam not reaching a pole leaves the closed form alone.
    const double spread = std::sqrt(k_pi / a);
    const double whole = spread * std::exp(-0.25 / a) * sine_from_pole(centre);
    double integral = whole;
    for (const double c : {centre, k_pi - centre}) {
        const double bound = 0.5 * spread * std::exp(-a * c * c);
        if (bound <= k_negligible_tail * whole)
            continue;
        // Past exp(-60) of its start the tail adds less than 1e-25 of itself.
        const double end = std::sqrt(k_gaussian_reach / a) - c;
        if (!(end > 0))
            continue;
        auto tail = [a, c](double t) {
            const double v = t + c;
            return std::exp(-a * v * v) * std::sin(t);
        };
        // Its error need only be small against the whole, and the tail is at most `bound`.
        const double tolerance = std::min(1e-3, k_tolerance * std::max(1.0, whole / bound));
        const quadrature_result q = integrate_adaptive(tail, 0.0, end, tolerance);
        if (q.status != exact_status::ok)
            return failed(q.status);
        integral += q.value;
    }
    return from_integral(integral, a);
}

// G(v) = integral from 0 to v of (sin t / t)^2 dt, v >= 0.
double sinc_squared_integral(double v) {
    if (v == 0.0)
        return 0.0;
    const double s = std::sin(v);
    return sine_integral(2.0 * v) - s * s / v;
}

exact_outcome line_directivity(double x, double theta_deg, exact_method method) {
    const double centre = theta_deg * k_radians_per_degree;
    if (method == exact_method::quadrature) {
        // cos(theta) - cos(Theta) = -2 sin((theta + Theta)/2) sin((theta - Theta)/2): the zero
        // at Theta comes without cancellation.
        auto u = [x, centre](double theta) {
            const double c =
                -2.0 * std::sin(0.5 * (theta + centre)) * std::sin(0.5 * (theta - centre));
            const double s = sinc(x * c);
            return s * s * sine_from_pole(theta);
        };
        const quadrature_result q = integrate_adaptive(u, 0.0, k_pi, k_tolerance, &centre, 1);
        if (q.status != exact_status::ok)
            return failed(q.status);
        return from_integral(q.value, x);
    }
    // 1 - cos(Theta) and 1 + cos(Theta) as squares of half-angle sines and cosines.
    const double half = 0.5 * centre;
    const double below = 2.0 * std::sin(half) * std::sin(half);
    const double above = 2.0 * std::cos(half) * std::cos(half);
    const double g = sinc_squared_integral(x * below) + sinc_squared_integral(x * above);
    return from_integral(g / x, x);
}

} // namespace

// sin(x)/x = 1/sqrt(2): the root found by Newton's method to the last bit (the tests hold it to
// 40 digits).
const double k_sinc_half_power = 1.391557378251510150;

std::optional<pattern_family> pattern_family_named(std::string_view name) {
    if (name == "sin-n")
        return pattern_family::sin_n;
    if (name == "gaussian")
        return pattern_family::gaussian;
    if (name == "line")
        return pattern_family::line;
    return std::nullopt;
}

std::string_view pattern_family_name(pattern_family f) {
    switch (f) {
    case pattern_family::sin_n:
        return "sin-n";
    case pattern_family::gaussian:
        return "gaussian";
    case pattern_family::line:
        return "line";
    }
    return "";
}

std::optional<double> sin_n_exponent(double beamwidth_deg) {
    if (!(beamwidth_deg > 0 && beamwidth_deg < 180))
        return std::nullopt;
    // cos(HPBW/2) = 2^(-1/n); ln cos(HPBW/2) = log1p(-2 sin^2(HPBW/4)), exact for narrow beams.
    const double s = std::sin(beamwidth_deg * k_radians_per_degree / 4);
    return -std::numbers::ln2 / std::log1p(-2.0 * s * s);
}

std::optional<double> gaussian_coefficient(double beamwidth_deg) {
    if (!(beamwidth_deg > 0 && beamwidth_deg < 180))
        return std::nullopt;
    const double w = beamwidth_deg * k_radians_per_degree;
    return 4.0 * std::numbers::ln2 / (w * w);
}

std::optional<double> line_length_factor(double beamwidth_deg, double theta_deg) {
    if (row_check(beamwidth_deg, theta_deg) != exact_status::ok)
        return std::nullopt;
    // The half-power points theta1 < Theta < theta2 with theta2 - theta1 = W and
    // cos theta1 + cos theta2 = 2 cos Theta (the main lobe is symmetric in cos theta):
    // cos((theta1 + theta2)/2) = cos Theta / cos(W/2), and X (cos theta1 - cos theta2)/2 = x_h.
    const double w = beamwidth_deg * k_radians_per_degree;
    const double theta = theta_deg * k_radians_per_degree;
    const double ratio = std::cos(theta) / std::cos(w / 2);
    if (!(std::fabs(ratio) <= 1.0))
        return std::nullopt;
    const double middle = std::acos(ratio);
    if (middle - w / 2 < 0 || middle + w / 2 > k_pi)
        return std::nullopt;
    const double h = std::sin(middle) * std::sin(w / 2);
    if (!(h > 0))
        return std::nullopt;
    return k_sinc_half_power / h;
}

exact_outcome sin_n_directivity(double n, exact_method method) {
    if (!std::isfinite(n))
        return failed(exact_status::not_finite);
    if (!(n > 0))
        return failed(exact_status::beamwidth_outside);
    if (method == exact_method::quadrature) {
        const double mid = k_pi / 2;
        auto u = [n](double theta) { return std::pow(sine_from_pole(theta), n + 1); };
        const quadrature_result q = integrate_adaptive(u, 0.0, k_pi, k_tolerance, &mid, 1);
        if (q.status != exact_status::ok)
            return failed(q.status);
        return from_integral(q.value, n);
    }
    const double m = n / 2 + 1;
    exact_outcome o;
    o.parameter = n;
    o.directivity = 2.0 * gamma_half_ratio(m) / std::sqrt(k_pi);
    if (!std::isfinite(o.directivity)) {
        o.status = exact_status::not_finite;
        return o;
    }
    o.directivity_db = 10.0 * std::log10(o.directivity);
    return o;
}

exact_outcome exact_directivity(pattern_family f, double beamwidth_deg, double theta_deg,
                                exact_method method) {
    if (const exact_status s = row_check(beamwidth_deg, theta_deg); s != exact_status::ok)
        return failed(s);
    switch (f) {
    case pattern_family::sin_n:
        if (theta_deg != 90.0)
            return failed(exact_status::sin_n_off_broadside);
        return sin_n_directivity(*sin_n_exponent(beamwidth_deg), method);
    case pattern_family::gaussian:
        return gaussian_directivity(*gaussian_coefficient(beamwidth_deg), theta_deg, method);
    case pattern_family::line: {
        const std::optional<double> x = line_length_factor(beamwidth_deg, theta_deg);
        if (!x)
            return failed(exact_status::line_beam_too_wide);
        return line_directivity(*x, theta_deg, method);
    }
    }
    return failed(exact_status::not_finite);
}

} // namespace omnidir
