// The exact directivities of the pattern families: their transcendental functions against known
// values, the quadrature rules on integrals they must get right, the closed forms against the
// adaptive quadrature over sweeps of every family's parameters, and the row statuses.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "numbers/adaptive_quadrature.h"
#include "numbers/approximations.h"
#include "numbers/exact_directivity.h"
#include "numbers/pattern_cut.h"
#include "numbers/transcendental_functions.h"

namespace omnidir {
namespace {

double relative(double a, double b) {
    return std::fabs(a - b) / std::fabs(b);
}

// Si at 30 digits (from an arbitrary-precision library), across the series' and the continued
// fraction's ranges and their meeting point at 2.
TEST(SpecialFunctions, SineIntegralAgainstKnownValues) {
    struct known {
        double x;
        double si;
    };
    const known table[] = {
        {0.5, 0.493107418043066689161626707573},
        {1.0, 0.946083070367183014941353313823},
        {2.0, 1.6054129768026948485767201482},
        {std::numbers::pi, 1.85193705198246617036105337016},
        {5.0, 1.54993124494467413727440840073},
        {10.0, 1.65834759421887404933097187939},
        {40.0, 1.58698511935478450677566596201},
        {1000.0, 1.57023312196877121814796277804},
    };
    for (const known& k : table) {
        EXPECT_LE(relative(sine_integral(k.x), k.si), 1e-15) << "Si(" << k.x << ")";
        EXPECT_EQ(sine_integral(-k.x), -sine_integral(k.x));
    }
    EXPECT_EQ(sine_integral(0.0), 0.0);
    EXPECT_EQ(sine_integral(INFINITY), std::numbers::pi / 2);
    // Continuous where the two methods meet.
    EXPECT_LE(relative(sine_integral(std::nextafter(2.0, 0.0)), sine_integral(2.0)), 1e-15);
}

TEST(SpecialFunctions, GammaRatioOnBothSidesOfTheSeries) {
    // Gamma(x + 1/2)/Gamma(x) at 30 digits; 100 is where the asymptotic series takes over.
    EXPECT_LE(relative(gamma_half_ratio(150.0), 12.2372467769440132698733585775), 4e-16);
    EXPECT_LE(relative(gamma_half_ratio(3000.0), 54.769973620748938897923728812), 4e-16);
    EXPECT_LE(relative(gamma_half_ratio(std::nextafter(100.0, 0.0)), gamma_half_ratio(100.0)),
              1e-15);
    EXPECT_LE(relative(gamma_half_ratio(1.0), std::sqrt(std::numbers::pi) / 2), 4e-16);
}

// The 7-point Gauss rule is exact to degree 13, so the pair agrees there and one piece is
// enough; beyond, the pair differs and the rule splits, still to the right value. A wrong digit
// in a node or weight shows here.
TEST(AdaptiveQuadrature, PolynomialsExactlyInOnePieceToDegreeThirteen) {
    for (int degree = 0; degree <= 22; ++degree) {
        auto f = [degree](double x) { return std::pow(x, degree); };
        const quadrature_result q = integrate_adaptive(f, 0.0, 1.0, 1e-15);
        ASSERT_EQ(q.status, exact_status::ok);
        EXPECT_LE(relative(q.value, 1.0 / (degree + 1)), 1e-15) << "degree " << degree;
        if (degree <= 13)
            EXPECT_EQ(q.evaluations, 15) << "degree " << degree;
        else
            EXPECT_GT(q.evaluations, 15) << "degree " << degree;
    }
}

TEST(AdaptiveQuadrature, NarrowPeakAndReversedLimits) {
    // A peak of width 1e-3 away from any break: the splitting must find it.
    const double c = 0.3141;
    auto f = [c](double x) { return std::exp(-((x - c) * (x - c)) / 1e-6); };
    const double exact =
        std::sqrt(std::numbers::pi) * 1e-3 * 0.5 * (std::erf((1 - c) / 1e-3) + std::erf(c / 1e-3));
    const quadrature_result q = integrate_adaptive(f, 0.0, 1.0, 1e-13, &c, 1);
    ASSERT_EQ(q.status, exact_status::ok);
    EXPECT_LE(relative(q.value, exact), 1e-13);
    const quadrature_result r = integrate_adaptive(f, 1.0, 0.0, 1e-13, &c, 1);
    EXPECT_EQ(r.value, -q.value);
    const quadrature_result d = integrate_double_exponential(f, c, 1.0, 1e-13);
    const quadrature_result e = integrate_double_exponential(f, 0.0, c, 1e-13);
    ASSERT_EQ(d.status, exact_status::ok);
    EXPECT_LE(relative(d.value + e.value, exact), 1e-13);
}

TEST(AdaptiveQuadrature, GivesUpInsteadOfLooping) {
    // 1/|x| has no integral: the budget of pieces runs out, and says so.
    auto f = [](double x) { return x == 0.0 ? 0.0 : 1.0 / std::fabs(x); };
    const quadrature_result q = integrate_adaptive(f, -1.0, 1.0, 1e-12);
    EXPECT_EQ(q.status, exact_status::no_convergence);
    auto h = [](double) { return NAN; };
    EXPECT_EQ(integrate_adaptive(h, 0.0, 1.0, 1e-12).status, exact_status::not_finite);
}

// D of sin^n for whole n: 2/B(1/2, n/2 + 1) is rational for even n and a multiple of 1/pi for
// odd n.
TEST(ExactDirectivity, SinNAtWholeExponents) {
    EXPECT_LE(relative(sin_n_directivity(1).directivity, 4 / std::numbers::pi), 4e-16);
    EXPECT_LE(relative(sin_n_directivity(2).directivity, 1.5), 4e-16);
    EXPECT_LE(relative(sin_n_directivity(6).directivity, 2.1875), 4e-16);
    EXPECT_LE(relative(sin_n_directivity(3).directivity, 16 / (3 * std::numbers::pi)), 4e-16);
    // HPBW 90 degrees is sin^2 and 120 degrees sin^1.
    EXPECT_LE(std::fabs(*sin_n_exponent(90) - 2), 1e-14);
    EXPECT_LE(std::fabs(*sin_n_exponent(120) - 1), 1e-14);
}

// The closed forms and the adaptive quadrature, two independent methods, agree to 1e-12 over
// sweeps of every family's parameters.
TEST(ExactDirectivity, SinNClosedFormAgreesWithQuadrature) {
    double worst = 0;
    for (double n = 0.5; n <= 400; n *= 1.07) {
        const exact_outcome a = sin_n_directivity(n);
        const exact_outcome b = sin_n_directivity(n, exact_method::quadrature);
        ASSERT_EQ(a.status, exact_status::ok);
        ASSERT_EQ(b.status, exact_status::ok) << "n " << n;
        worst = std::max(worst, relative(a.directivity, b.directivity));
    }
    for (double w = 1; w <= 170; w += 13) {
        const exact_outcome a = exact_directivity(pattern_family::sin_n, w, 90);
        const exact_outcome b =
            exact_directivity(pattern_family::sin_n, w, 90, exact_method::quadrature);
        ASSERT_EQ(b.status, exact_status::ok) << "beamwidth " << w;
        worst = std::max(worst, relative(a.directivity, b.directivity));
    }
    EXPECT_LE(worst, 1e-12);
}

TEST(ExactDirectivity, GaussianAndLineClosedFormsAgreeWithQuadrature) {
    for (const pattern_family f : {pattern_family::gaussian, pattern_family::line}) {
        double worst = 0;
        int compared = 0;
        for (double w = 1; w <= 170; w += 7.3) {
            for (double theta = 5; theta <= 90; theta += 8.5) {
                const exact_outcome a = exact_directivity(f, w, theta);
                const exact_outcome b = exact_directivity(f, w, theta, exact_method::quadrature);
                ASSERT_EQ(a.status, b.status) << w << " " << theta;
                if (a.status == exact_status::line_beam_too_wide)
                    continue;
                ASSERT_EQ(a.status, exact_status::ok) << w << " " << theta;
                worst = std::max(worst, relative(a.directivity, b.directivity));
                ++compared;
            }
        }
        EXPECT_LE(worst, 1e-12) << pattern_family_name(f);
        EXPECT_GT(compared, 100) << pattern_family_name(f);
    }
}

TEST(ExactDirectivity, LineSourceHalfPowerPointsAtTheBeamwidth) {
    // The X found puts sinc^2 at one half on both sides of Theta, the beamwidth apart.
    const double w = 25, theta = 55;
    const double x = *line_length_factor(w, theta);
    const double r = std::numbers::pi / 180;
    const double middle = std::acos(std::cos(theta * r) / std::cos(w * r / 2));
    for (const double edge : {middle - w * r / 2, middle + w * r / 2}) {
        const double s = sinc(x * (std::cos(edge) - std::cos(theta * r)));
        EXPECT_NEAR(s * s, 0.5, 1e-14);
    }
    EXPECT_NEAR(std::sin(k_sinc_half_power) / k_sinc_half_power, std::sqrt(0.5), 1e-16);
}

TEST(ExactDirectivity, RowStatuses) {
    struct row {
        pattern_family f;
        double beamwidth;
        double theta;
        exact_status expected;
    };
    const row rows[] = {
        {pattern_family::sin_n, 30, 60, exact_status::sin_n_off_broadside},
        {pattern_family::sin_n, 0, 90, exact_status::beamwidth_outside},
        {pattern_family::gaussian, 180, 90, exact_status::beamwidth_outside},
        {pattern_family::gaussian, 30, 0, exact_status::theta_outside},
        {pattern_family::gaussian, 30, 180, exact_status::theta_outside},
        // A scanned line's beam leans towards the pole: a 60-degree beam needs
        // cos Theta <= cos^2 30 degrees, Theta above 41.41 degrees.
        {pattern_family::line, 60, 41.3, exact_status::line_beam_too_wide},
        {pattern_family::line, 60, 41.5, exact_status::ok},
        {pattern_family::line, NAN, 30, exact_status::not_finite},
        {pattern_family::gaussian, 30, INFINITY, exact_status::not_finite},
        // A ring so narrow at the pole that its integral is below the doubles (found by the
        // fuzzer): a status, not an infinite directivity.
        {pattern_family::gaussian, 9.6492323203988119e-153, 1.5335797646912293e-320,
         exact_status::not_finite},
    };
    for (const row& r : rows)
        EXPECT_EQ(exact_directivity(r.f, r.beamwidth, r.theta).status, r.expected)
            << pattern_family_name(r.f) << " " << r.beamwidth << " " << r.theta;
}

TEST(ExactDirectivity, NamesBothWays) {
    for (int i = 0; i < k_pattern_families; ++i) {
        const auto f = static_cast<pattern_family>(i);
        EXPECT_EQ(pattern_family_named(pattern_family_name(f)), f);
    }
    EXPECT_FALSE(pattern_family_named("sin"));
    for (int i = 0; i < k_approximations; ++i) {
        const auto a = static_cast<approximation>(i);
        EXPECT_EQ(approximation_named(approximation_name(a)), a);
    }
    EXPECT_FALSE(approximation_named("pencil"));
}

// Values worked by hand (to 1e-9 dB, from the forms in the header).
TEST(Approximations, AgainstValuesWorkedByHand) {
    struct worked {
        approximation a;
        double beamwidth;
        double theta;
        double db;
    };
    const worked table[] = {
        // 101.5 / (30 - 0.00272 * 900) = 101.5 / 27.552 = 3.6839430894, 10 log10 of it
        {approximation::formula_101_5, 30, 90, 5.6631291248},
        // -172.4 + 191 sqrt(0.818 + 1/30) = -172.4 + 191 * 0.9226773..., = 3.8313...
        {approximation::square_root, 30, 90, 5.8335266684},
        // 1 / sin(15 degrees) = 1 / 0.2588190451 = 3.8637033052
        {approximation::uniform_band, 30, 90, 5.8700376943},
        // 41253 / (360 * 30) = 3.8197222222
        {approximation::pencil_beam, 30, 90, 5.8203178130},
        // the aiming term at 30 degrees: 10 log10(1 / sin 30) = 10 log10 2 = 3.0102999566
        {approximation::pencil_beam, 30, 30, 5.8203178130 + 3.0102999566},
        // 1 / sin(45 degrees) = sqrt 2: 1.5051499783 dB
        {approximation::uniform_band, 90, 90, 1.5051499783},
    };
    for (const worked& w : table) {
        const approximation_outcome o = approximate_directivity(w.a, w.beamwidth, w.theta);
        ASSERT_EQ(o.status, exact_status::ok);
        EXPECT_NEAR(o.directivity_db, w.db, 2e-10)
            << approximation_name(w.a) << " " << w.beamwidth << " " << w.theta;
    }
    EXPECT_EQ(approximate_directivity(approximation::square_root, 0, 90).status,
              exact_status::beamwidth_outside);
    EXPECT_EQ(approximate_directivity(approximation::square_root, 30, 180).status,
              exact_status::theta_outside);
}

// A crossing whose step's fraction rounds just past 1 (a level exactly at half power) stays in its
// step: the beamwidth of this cut is the whole sphere, not a hair more.
TEST(PatternCut, ACrossingAtHalfPowerExactlyStaysInItsStep) {
    const double angles[] = {-90, 0, 90};
    const double levels[] = {0, 10, 5};
    const pattern_summary s =
        summarize_cut(angles, levels, angle_convention::elevation, level_scale::linear);
    ASSERT_EQ(s.status, exact_status::ok);
    EXPECT_EQ(s.beamwidth_deg, 180.0);
    EXPECT_EQ(s.peak_theta_deg, 90.0);
}

} // namespace
} // namespace omnidir
