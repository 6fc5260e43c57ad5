// Integrals of smooth functions on a finite interval: an adaptive Gauss-Kronrod (7-15) rule whose
// tolerance is relative to the whole integral, and a double-exponential (tanh-sinh) rule. Both
// work in fixed storage of their own on the stack (the adaptive rule's pieces take about 80 KB):
// no allocation. Used by numbers/exact_directivity.cpp and by the tests that hold its closed
// forms to the quadrature.
#pragma once

#include <cstdint>

#include "numbers/exact_status.h"

namespace omnidir {

// An integrand: f(x, context).
using integrand = double (*)(double x, const void* context);

struct quadrature_result {
    double value = 0;
    double error = 0;                       // the rule's estimate of |value - integral|
    int evaluations = 0;                    // of the integrand
    exact_status status = exact_status::ok; // no_convergence, not_finite
};

// The most intervals the adaptive rule splits its range into before it gives up.
constexpr int k_max_quadrature_intervals = 2000;

// The integral of f over [a, b] to within rel_tol times the integral's magnitude (with a floor
// of a few units of rounding of the sum). The interval is split first at each of `breaks`
// (points inside it, in any order; others are ignored), where the integrand has a peak or kink.
quadrature_result integrate_adaptive(integrand f, const void* context, double a, double b,
                                     double rel_tol, const double* breaks = nullptr,
                                     int break_count = 0);

// The same integral by the tanh-sinh rule, halving its step until two steps agree to rel_tol.
// Its nodes crowd towards the ends: put a narrow peak at an end by splitting there.
quadrature_result integrate_double_exponential(integrand f, const void* context, double a, double b,
                                               double rel_tol);

// A lambda or function object as an integrand.
template <class F>
double call_integrand(double x, const void* context) {
    return (*static_cast<const F*>(context))(x);
}
template <class F>
quadrature_result integrate_adaptive(const F& f, double a, double b, double rel_tol,
                                     const double* breaks = nullptr, int break_count = 0) {
    return integrate_adaptive(&call_integrand<F>, &f, a, b, rel_tol, breaks, break_count);
}
template <class F>
quadrature_result integrate_double_exponential(const F& f, double a, double b, double rel_tol) {
    return integrate_double_exponential(&call_integrand<F>, &f, a, b, rel_tol);
}

} // namespace omnidir
