// The other estimates, each a beamwidth term plus the aiming term.
#include "numbers/approximations.h"

#include <cmath>
#include <numbers>

namespace omnidir {
namespace {

constexpr double k_radians_per_degree = std::numbers::pi / 180.0;
// The square degrees of the whole sphere, 4 pi (180/pi)^2, as the pencil-beam rule rounds it.
constexpr double k_sphere_square_degrees = 41253.0;

// The beamwidth term as a ratio, or a status.
struct ratio {
    // Meaningful only with an ok status.
    double value;
    exact_status status;
};

ratio beamwidth_ratio(approximation a, double w) {
    switch (a) {
    case approximation::formula_101_5: {
        // At 60 degrees d = 60 - 9.792 = 50.208 and the ratio is about 2.02, or 3.06 dB. The
        // quadratic falls back to zero near 367.6 degrees, hence the test.
        const double d = w - 0.00272 * (w * w);
        if (!(d > 0))
            return {0, exact_status::outside_approximation};
        return {101.5 / d, exact_status::ok};
    }
    case approximation::square_root:
        // At 60 degrees this gives about 2.10.
        return {-172.4 + 191.0 * std::sqrt(0.818 + 1.0 / w), exact_status::ok};
    case approximation::uniform_band:
        if (!(w < 360))
            return {0, exact_status::outside_approximation};
        // Below 360 degrees the half angle stays under 180, so the sine is positive; 60 degrees
        // gives 1 / sin 30 = 2.
        return {1.0 / std::sin(w * k_radians_per_degree / 2), exact_status::ok};
    case approximation::pencil_beam:
        // The beam is taken as 360 by w degrees: 41253 / 21600, about 1.91, at 60.
        return {k_sphere_square_degrees / (360.0 * w), exact_status::ok};
    }
    return {0, exact_status::outside_approximation};
}

} // namespace

// Needs the enumerators to run from 0 to k_approximations - 1 without gaps.
std::optional<approximation> approximation_named(std::string_view name) {
    for (int i = 0; i < k_approximations; ++i) {
        const auto a = static_cast<approximation>(i);
        if (approximation_name(a) == name)
            return a;
    }
    return std::nullopt;
}

std::string_view approximation_name(approximation a) {
    switch (a) {
    case approximation::formula_101_5:
        return "formula-101.5";
    case approximation::square_root:
        return "square-root";
    case approximation::uniform_band:
        return "uniform-band";
    case approximation::pencil_beam:
        return "pencil-beam";
    }
    return "";
}

approximation_outcome approximate_directivity(approximation a, double beamwidth_deg,
                                              double theta_deg) {
    approximation_outcome o;
    // Comes first so that a NaN or an infinity is reported as not_finite and not as out of range.
    if (!std::isfinite(beamwidth_deg) || !std::isfinite(theta_deg)) {
        o.status = exact_status::not_finite;
        return o;
    }
    if (!(beamwidth_deg > 0 && beamwidth_deg < 180)) {
        o.status = exact_status::beamwidth_outside;
        return o;
    }
    // Both ends are excluded because the sine in the aiming term vanishes there.
    if (!(theta_deg > 0 && theta_deg < 180)) {
        o.status = exact_status::theta_outside;
        return o;
    }
    const ratio r = beamwidth_ratio(a, beamwidth_deg);
    if (r.status != exact_status::ok || !(r.value > 0)) {
        o.status = exact_status::outside_approximation;
        return o;
    }
    // Zero at 90 degrees; at 30 the sine is 0.5, which adds 3.01 dB.
    const double aiming = 10.0 * std::log10(1.0 / std::sin(theta_deg * k_radians_per_degree));
    o.directivity_db = 10.0 * std::log10(r.value) + aiming;
    return o;
}

} // namespace omnidir
