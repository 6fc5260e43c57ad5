// The sine integral and the Gamma ratio of the closed forms.
#include "numbers/transcendental_functions.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace omnidir {
namespace {

// Below this the power series of Si loses no digits to cancellation; above it the continued
// fraction of the exponential integral converges in a few dozen steps.
constexpr double k_series_limit = 2.0;
constexpr int k_fraction_steps = 200;

double sine_integral_series(double x) {
    // Si(x) = sum of (-1)^k x^(2k+1) / ((2k+1) (2k+1)!)
    const double x2 = x * x;
    double term = x; // (-1)^k x^(2k+1) / (2k+1)!
    double sum = x;
    for (int k = 1; k < 40; ++k) {
        term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
        const double part = term / (2.0 * k + 1.0);
        sum += part;
        if (std::fabs(part) < 1e-17 * std::fabs(sum))
            break;
    }
    return sum;
}

// Si(x) = pi/2 + Im E1(ix) for x > 0, with E1(z) = e^-z / (z + 1 - 1/(z + 3 - 4/(z + 5 - ...))),
// evaluated from the front (the modified Lentz method).
double sine_integral_fraction(double x) {
    using complex = std::complex<double>;
    constexpr double tiny = 1e-300;
    complex b(1.0, x);
    complex c(1.0 / tiny, 0.0);
    complex d = 1.0 / b;
    complex h = d;
    for (int i = 2; i < k_fraction_steps; ++i) {
        const double a = -static_cast<double>(i - 1) * static_cast<double>(i - 1);
        b += 2.0;
        d = 1.0 / (a * d + b);
        c = b + a / c;
        const complex step = c * d;
        h *= step;
        if (std::fabs(step.real() - 1.0) + std::fabs(step.imag()) < 1e-17)
            break;
    }
    h *= complex(std::cos(x), -std::sin(x));
    return std::numbers::pi / 2 + h.imag();
}

} // namespace

double sine_integral(double x) {
    if (std::isnan(x))
        return x;
    const double t = std::fabs(x);
    if (std::isinf(t))
        return std::copysign(std::numbers::pi / 2, x);
    const double si = t < k_series_limit ? sine_integral_series(t) : sine_integral_fraction(t);
    return std::copysign(si, x);
}

double gamma_half_ratio(double x) {
    // Below this both Gammas are well inside the doubles and the library's are accurate to a few
    // units in the last place; above it the asymptotic series needs five terms.
    constexpr double k_series_from = 100.0;
    if (x < k_series_from)
        return std::tgamma(x + 0.5) / std::tgamma(x);
    // ln(Gamma(x + 1/2)/Gamma(x)) = ln(x)/2 + sum over odd k of (2^-k - 2) B(k+1) / (k (k+1) x^k)
    const double r = 1.0 / x;
    const double r2 = r * r;
    const double series =
        r * (-1.0 / 8 +
             r2 * (1.0 / 192 + r2 * (-1.0 / 640 + r2 * (17.0 / 14336 + r2 * (-31.0 / 18432)))));
    return std::sqrt(x) * std::exp(series);
}

double sinc(double x) {
    return x == 0.0 ? 1.0 : std::sin(x) / x;
}

} // namespace omnidir
