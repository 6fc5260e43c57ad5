// The peak, beamwidth and directivity of a pattern table.
#include "numbers/pattern_cut.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numbers/directivity.h"

namespace omnidir {
namespace {

constexpr double k_radians_per_degree = std::numbers::pi / 180.0;
// How near the first and last angles must come to the poles, in degrees.
constexpr double k_pole_slack = 1e-9;
// Half power in dB: 10 log10(2).
const double k_half_power_db = 10.0 * std::log10(2.0);

// One theta column of a table in the caller's arrays: point j (from theta 0 up) is element
// first + j * stride, or, for elevations, the same counted from the other end.
struct column {
    const double* angles;
    const double* levels;
    std::size_t first;
    std::size_t stride;
    std::size_t count;
    bool reversed; // elevations: theta = 90 - elevation runs the other way
    std::size_t index(std::size_t j) const {
        return first + (reversed ? count - 1 - j : j) * stride;
    }
    double theta(std::size_t j) const {
        const double a = angles[index(j)];
        return reversed ? 90.0 - a : a;
    }
    double level(std::size_t j) const { return levels[index(j)]; }
};

// sin of an angle in degrees in [0, 180], from the nearer pole: exactly 0 at both.
double sine_of_degrees(double theta) {
    return theta <= 90 ? std::sin(theta * k_radians_per_degree)
                       : std::sin((180.0 - theta) * k_radians_per_degree);
}

// The checks of one column: angles increasing, the poles covered, levels usable.
pattern_summary check_column(const column& c, level_scale scale) {
    pattern_summary s;
    if (c.count < 3) {
        s.status = exact_status::too_few_points;
        return s;
    }
    for (std::size_t j = 0; j < c.count; ++j) {
        const std::size_t i = c.first + j * c.stride;
        if (!std::isfinite(c.angles[i])) {
            s.status = exact_status::not_finite;
            s.point = i;
            return s;
        }
        if (j > 0 && !(c.angles[i] > c.angles[i - c.stride])) {
            s.status = exact_status::angles_not_increasing;
            s.point = i;
            return s;
        }
        if (!std::isfinite(c.levels[i])) {
            s.status = exact_status::level_not_finite;
            s.point = i;
            return s;
        }
        if (scale == level_scale::linear && c.levels[i] < 0) {
            s.status = exact_status::level_negative;
            s.point = i;
            return s;
        }
    }
    if (std::fabs(c.theta(0)) > k_pole_slack ||
        std::fabs(c.theta(c.count - 1) - 180.0) > k_pole_slack)
        s.status = exact_status::range_not_covered;
    return s;
}

// A level as power relative to the peak, and in dB (relative to the same reference as the
// peak's).
double relative_power(double level, double peak, level_scale scale) {
    return scale == level_scale::db ? std::pow(10.0, (level - peak) / 10.0) : level / peak;
}
double level_db(double level, level_scale scale) {
    return scale == level_scale::db ? level : 10.0 * std::log10(level);
}

// The greatest level of a column (the first, where several are equal).
std::size_t peak_of(const column& c) {
    std::size_t p = 0;
    for (std::size_t j = 1; j < c.count; ++j)
        if (c.level(j) > c.level(p))
            p = j;
    return p;
}

// The trapezoid rule of U sin(theta) over the column, U relative to `peak`.
double column_integral(const column& c, double peak, level_scale scale) {
    double sum = 0;
    double previous_theta = c.theta(0);
    double previous = relative_power(c.level(0), peak, scale) * sine_of_degrees(previous_theta);
    for (std::size_t j = 1; j < c.count; ++j) {
        const double theta = c.theta(j);
        const double here = relative_power(c.level(j), peak, scale) * sine_of_degrees(theta);
        sum += 0.5 * (theta - previous_theta) * (previous + here);
        previous_theta = theta;
        previous = here;
    }
    return sum * k_radians_per_degree;
}

// Where the level falls through half power between points j and k (k next to j, away from the
// peak), interpolated linearly in dB.
double crossing(const column& c, std::size_t inside, std::size_t outside, double half_db,
                level_scale scale) {
    const double a = c.theta(inside);
    const double b = c.theta(outside);
    // The crossing lies in its step and between the poles, however the step's fraction rounds and
    // however near the poles the table's ends came: a beamwidth is never wider than the sphere.
    const auto at = [&](double fraction) {
        return std::clamp(a + (b - a) * std::clamp(fraction, 0.0, 1.0), 0.0, 180.0);
    };
    if (scale == level_scale::linear && c.level(outside) == 0)
        return at(1.0); // minus infinity dB: the whole step falls at the far end
    const double la = level_db(c.level(inside), scale);
    const double lb = level_db(c.level(outside), scale);
    if (la == lb)
        return at(1.0);
    return at((la - half_db) / (la - lb));
}

// The peak and the main lobe's beamwidth of a checked column, into `s`.
void lobe_of(const column& c, level_scale scale, pattern_summary& s) {
    const std::size_t p = peak_of(c);
    const double peak = c.level(p);
    if (!(scale == level_scale::db || peak > 0)) {
        s.status = exact_status::no_peak;
        return;
    }
    s.peak_theta_deg = c.theta(p);
    if (p == 0 || p + 1 == c.count) {
        s.status = exact_status::lobe_across_ends;
        return;
    }
    const double half_db = level_db(peak, scale) - k_half_power_db;
    auto below_half = [&](std::size_t j) { return relative_power(c.level(j), peak, scale) <= 0.5; };
    std::size_t lo = p;
    while (lo > 0 && !below_half(lo - 1))
        --lo;
    if (lo == 0) {
        s.status = exact_status::no_half_power_before;
        return;
    }
    std::size_t hi = p;
    while (hi + 1 < c.count && !below_half(hi + 1))
        ++hi;
    if (hi + 1 == c.count) {
        s.status = exact_status::no_half_power_after;
        return;
    }
    const double from = crossing(c, lo, lo - 1, half_db, scale);
    const double to = crossing(c, hi, hi + 1, half_db, scale);
    s.beamwidth_deg = to - from;
}

// The estimate beside the exact value, as the dialog computes it from singles.
void estimate_into(pattern_summary& s) {
    s.directivity_db = 10.0 * std::log10(s.directivity);
    s.estimate_beamwidth = static_cast<float>(s.beamwidth_deg);
    s.estimate_theta = static_cast<float>(s.peak_theta_deg);
    const estimate_outcome e =
        estimate_directivity(s.estimate_beamwidth, s.estimate_theta, k_degrees_to_radians);
    if (e.error || !std::isfinite(e.value)) {
        s.status = exact_status::estimate_math_error;
        return;
    }
    s.estimate_db = e.value;
    s.error_db = static_cast<double>(e.value) - s.directivity_db;
}

} // namespace

pattern_summary summarize_cut(std::span<const double> angles, std::span<const double> levels,
                              angle_convention angles_as, level_scale levels_as) {
    pattern_summary s;
    if (angles.size() != levels.size() || angles.size() < 3) {
        s.status = exact_status::too_few_points;
        return s;
    }
    const column c{angles.data(),
                   levels.data(),
                   0,
                   1,
                   angles.size(),
                   angles_as == angle_convention::elevation};
    s = check_column(c, levels_as);
    if (s.status != exact_status::ok)
        return s;
    lobe_of(c, levels_as, s);
    if (s.status != exact_status::ok)
        return s;
    const double integral = column_integral(c, c.level(peak_of(c)), levels_as);
    s.directivity = 2.0 / integral;
    estimate_into(s);
    return s;
}

pattern_summary summarize_grid(std::span<const double> thetas, std::span<const double> phis,
                               std::span<const double> levels, angle_convention angles_as,
                               level_scale levels_as) {
    pattern_summary s;
    const std::size_t n = thetas.size();
    if (phis.size() != n || levels.size() != n || n < 3) {
        s.status = exact_status::too_few_points;
        return s;
    }
    // Which angle runs fastest, and how many of each.
    const bool phi_fastest = thetas[0] == thetas[1];
    std::size_t run = 1;
    while (run < n && (phi_fastest ? thetas[run] == thetas[0] : phis[run] == phis[0]))
        ++run;
    if (run == n || n % run != 0) {
        s.status = exact_status::grid_not_regular;
        return s;
    }
    const std::size_t phi_count = phi_fastest ? run : n / run;
    const std::size_t theta_count = phi_fastest ? n / run : run;
    auto at = [&](std::size_t t, std::size_t p) {
        return phi_fastest ? t * phi_count + p : p * theta_count + t;
    };
    for (std::size_t t = 0; t < theta_count; ++t) {
        for (std::size_t p = 0; p < phi_count; ++p) {
            const std::size_t i = at(t, p);
            if (thetas[i] != thetas[at(t, 0)] || phis[i] != phis[at(0, p)]) {
                s.status = exact_status::grid_not_regular;
                s.point = i;
                return s;
            }
            if (!std::isfinite(phis[i])) {
                s.status = exact_status::not_finite;
                s.point = i;
                return s;
            }
        }
    }
    // The phis: evenly spaced over one turn, the last perhaps the first again.
    const double phi0 = phis[at(0, 0)];
    std::size_t turn = phi_count;
    if (phi_count >= 2 && std::fabs(phis[at(0, phi_count - 1)] - (phi0 + 360.0)) <= k_pole_slack)
        turn = phi_count - 1;
    if (turn < 2) {
        s.status = exact_status::phi_not_covered;
        return s;
    }
    const double step = 360.0 / static_cast<double>(turn);
    for (std::size_t p = 0; p < turn; ++p) {
        if (std::fabs(phis[at(0, p)] - (phi0 + step * static_cast<double>(p))) > 1e-9 * 360.0) {
            s.status = exact_status::phi_not_covered;
            s.point = at(0, p);
            return s;
        }
    }
    auto column_at = [&](std::size_t p) {
        return column{thetas.data(), levels.data(),
                      at(0, p),      phi_fastest ? phi_count : 1,
                      theta_count,   angles_as == angle_convention::elevation};
    };
    // Every column checked; the greatest level over the whole grid.
    std::size_t peak_column = 0;
    double peak = 0;
    for (std::size_t p = 0; p < turn; ++p) {
        const column c = column_at(p);
        const pattern_summary checked = check_column(c, levels_as);
        if (checked.status != exact_status::ok)
            return checked;
        const double top = c.level(peak_of(c));
        if (p == 0 || top > peak) {
            peak = top;
            peak_column = p;
        }
    }
    const column through_peak = column_at(peak_column);
    lobe_of(through_peak, levels_as, s);
    if (s.status != exact_status::ok)
        return s;
    double sum = 0;
    double lowest_top = 0;
    for (std::size_t p = 0; p < turn; ++p) {
        const column c = column_at(p);
        sum += column_integral(c, peak, levels_as);
        const double top = relative_power(c.level(peak_of(c)), peak, levels_as);
        if (p == 0 || top < lowest_top)
            lowest_top = top;
    }
    // D = 4 pi / (sum over phi of (2 pi / turn) times each column's integral).
    s.directivity = 2.0 * static_cast<double>(turn) / sum;
    s.phi_spread_db = lowest_top > 0 ? -10.0 * std::log10(lowest_top) : HUGE_VAL;
    estimate_into(s);
    return s;
}

} // namespace omnidir
