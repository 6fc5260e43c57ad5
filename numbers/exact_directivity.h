// The exact directivity D = 4 pi Umax / (integral of U over the sphere) of three axisymmetric
// pattern families, each fixed by its half-power beamwidth and its pointing angle Theta, in
// double precision: by closed forms, and by our own adaptive quadrature as a second method that
// the tests hold equal to the first. Pure numbers: no I/O, no allocation. Used by the table tool
// (--exact) and by the library bindings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "numbers/exact_status.h"

namespace omnidir {

enum class pattern_family : std::uint8_t {
    sin_n,    // U = sin^n(theta), pointing at 90 degrees; HPBW = 2 arccos(2^(-1/n))
    gaussian, // U = exp(-4 ln2 ((theta - Theta)/HPBW)^2) on [0, 180] degrees, cut at the poles
    line,     // a uniform line source along the axis scanned to Theta:
              // U = sinc^2(X (cos theta - cos Theta)), X from the half-power points
};
constexpr int k_pattern_families = 3;

// "sin-n", "gaussian", "line" and back.
std::optional<pattern_family> pattern_family_named(std::string_view name);
std::string_view pattern_family_name(pattern_family f);

enum class exact_method : std::uint8_t {
    closed_form, // sin-n: the Beta function; line: the sine integral; gaussian: the Gaussian
                 // integral, with the tails beyond the poles by quadrature where they count
    quadrature,  // the adaptive Gauss-Kronrod rule of numbers/adaptive_quadrature.h
};

struct exact_outcome {
    double directivity = 0;    // D, a ratio
    double directivity_db = 0; // 10 log10 D
    // The family's shape parameter from the beamwidth: n for sin-n, the exponent's coefficient
    // 4 ln2 / HPBW^2 (per square radian) for gaussian, X for line.
    double parameter = 0;
    exact_status status = exact_status::ok; // anything else: the numbers are meaningless
};

// The exact directivity of the family's pattern with this half-power beamwidth, pointing at
// Theta (both in degrees, from the axis). Rows a family cannot take give their status: a
// beamwidth or Theta outside (0, 180), a sin-n Theta other than 90, a line-source beamwidth too
// wide for Theta.
exact_outcome exact_directivity(pattern_family f, double beamwidth_deg, double theta_deg,
                                exact_method method = exact_method::closed_form);

// The directivity from the family's own parameter, for callers that know it.
exact_outcome sin_n_directivity(double n, exact_method method = exact_method::closed_form);

// The family parameters from the half-power beamwidth in degrees (and Theta for the line).
// Each is nullopt where exact_directivity gives a status.
std::optional<double> sin_n_exponent(double beamwidth_deg);
std::optional<double> gaussian_coefficient(double beamwidth_deg);
std::optional<double> line_length_factor(double beamwidth_deg, double theta_deg);

// The half-power argument of sinc^2: sin(x)/x = 1/sqrt(2) at x = 1.39155737825151...
extern const double k_sinc_half_power;

} // namespace omnidir
