// The transcendental functions behind the closed forms of the exact directivities, in double
// precision to a few units in the last place: the sine integral and the ratio of Gamma functions
// that the Beta function of sin^n reduces to.
#pragma once

namespace omnidir {

// Si(x) = integral from 0 to x of sin(t)/t dt, for every finite x.
double sine_integral(double x);

// Gamma(x + 1/2) / Gamma(x) for x > 0, without overflow for large x.
double gamma_half_ratio(double x);

// sin(x)/x, 1 at 0.
double sinc(double x);

} // namespace omnidir
