// The adaptive Gauss-Kronrod rule and the tanh-sinh rule.
#include "numbers/adaptive_quadrature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace omnidir {
namespace {

// The 15-point Kronrod nodes on [-1, 1] (the positive half; the odd ones are the 7-point Gauss
// nodes) and their weights.
constexpr std::array<double, 8> k_kronrod_nodes = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
constexpr std::array<double, 8> k_kronrod_weights = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
// The Gauss weights of nodes 1, 3, 5 and 7 above.
constexpr std::array<double, 4> k_gauss_weights = {
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

constexpr double k_epsilon = std::numeric_limits<double>::epsilon();

struct piece {
    double a;
    double b;
    double value;
    double error;
    double magnitude; // the rule applied to |f|: the scale of the rounding in `value`
};

bool larger_error(const piece& x, const piece& y) {
    return x.error < y.error;
}

// One 15-point rule on [a, b] with its error estimate.
piece kronrod_piece(integrand f, const void* context, double a, double b, int& evaluations) {
    const double centre = 0.5 * (a + b);
    const double half = 0.5 * (b - a);
    const double fc = f(centre, context);
    double kronrod = fc * k_kronrod_weights[7];
    double gauss = fc * k_gauss_weights[3];
    double magnitude = std::fabs(kronrod);
    std::array<double, 7> lower{};
    std::array<double, 7> upper{};
    for (int j = 0; j < 7; ++j) {
        const double dx = half * k_kronrod_nodes[j];
        lower[j] = f(centre - dx, context);
        upper[j] = f(centre + dx, context);
        const double sum = lower[j] + upper[j];
        kronrod += k_kronrod_weights[j] * sum;
        magnitude += k_kronrod_weights[j] * (std::fabs(lower[j]) + std::fabs(upper[j]));
        if (j % 2 == 1)
            gauss += k_gauss_weights[j / 2] * sum;
    }
    evaluations += 15;
    // The spread of f about its mean, the scale the Kronrod-Gauss difference is measured against.
    const double mean = 0.5 * kronrod;
    double spread = k_kronrod_weights[7] * std::fabs(fc - mean);
    for (int j = 0; j < 7; ++j)
        spread += k_kronrod_weights[j] * (std::fabs(lower[j] - mean) + std::fabs(upper[j] - mean));
    const double scale = std::fabs(half);
    double error = std::fabs((kronrod - gauss) * half);
    const double spread_abs = spread * scale;
    if (spread_abs != 0.0 && error != 0.0)
        error = spread_abs * std::min(1.0, std::pow(200.0 * error / spread_abs, 1.5));
    const double magnitude_abs = magnitude * scale;
    error = std::max(error, 50.0 * k_epsilon * magnitude_abs);
    return piece{a, b, kronrod * half, error, magnitude_abs};
}

} // namespace

quadrature_result integrate_adaptive(integrand f, const void* context, double a, double b,
                                     double rel_tol, const double* breaks, int break_count) {
    quadrature_result out;
    if (!std::isfinite(a) || !std::isfinite(b) || !(rel_tol > 0)) {
        out.status = exact_status::not_finite;
        return out;
    }
    if (a == b)
        return out;
    const double sign = a < b ? 1.0 : -1.0;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);

    // The starting pieces: [lo, hi] cut at the breaks that lie inside it, in order.
    std::array<double, 16> cuts{};
    int cut_count = 0;
    cuts[cut_count++] = lo;
    for (int i = 0; i < break_count && cut_count < static_cast<int>(cuts.size()) - 1; ++i)
        if (breaks[i] > lo && breaks[i] < hi)
            cuts[cut_count++] = breaks[i];
    std::sort(cuts.begin() + 1, cuts.begin() + cut_count);
    cuts[cut_count++] = hi;

    std::array<piece, k_max_quadrature_intervals> heap; // a max-heap on the error
    int count = 0;
    double value = 0;
    double error = 0;
    for (int i = 0; i + 1 < cut_count; ++i) {
        if (cuts[i + 1] == cuts[i])
            continue;
        heap[count] = kronrod_piece(f, context, cuts[i], cuts[i + 1], out.evaluations);
        value += heap[count].value;
        error += heap[count].error;
        ++count;
    }
    std::make_heap(heap.begin(), heap.begin() + count, larger_error);
    // The floor: the rounding of the sum itself, which no splitting removes (each piece's
    // error is at least its share of it).
    double magnitude = 0;
    for (int i = 0; i < count; ++i)
        magnitude += heap[i].magnitude;
    for (int steps = 1;; ++steps) {
        if (!std::isfinite(value) || !std::isfinite(error)) {
            out.status = exact_status::not_finite;
            break;
        }
        if (error <= std::max(rel_tol * std::fabs(value), 2 * 50.0 * k_epsilon * magnitude))
            break;
        if (count + 1 > k_max_quadrature_intervals) {
            out.status = exact_status::no_convergence;
            break;
        }
        std::pop_heap(heap.begin(), heap.begin() + count, larger_error);
        const piece worst = heap[count - 1];
        const double middle = 0.5 * (worst.a + worst.b);
        if (!(middle > worst.a && middle < worst.b)) {
            out.status = exact_status::no_convergence; // no room left to split
            break;
        }
        const piece left = kronrod_piece(f, context, worst.a, middle, out.evaluations);
        const piece right = kronrod_piece(f, context, middle, worst.b, out.evaluations);
        heap[count - 1] = left;
        std::push_heap(heap.begin(), heap.begin() + count, larger_error);
        heap[count] = right;
        ++count;
        std::push_heap(heap.begin(), heap.begin() + count, larger_error);
        value += left.value + right.value - worst.value;
        error += left.error + right.error - worst.error;
        magnitude += left.magnitude + right.magnitude - worst.magnitude;
        // Summed afresh now and then, so that the running sums carry no drift.
        if (steps % 32 == 0) {
            value = error = magnitude = 0;
            for (int i = 0; i < count; ++i) {
                value += heap[i].value;
                error += heap[i].error;
                magnitude += heap[i].magnitude;
            }
        }
    }
    value = 0;
    for (int i = 0; i < count; ++i)
        value += heap[i].value;
    out.value = sign * value;
    out.error = error;
    return out;
}

quadrature_result integrate_double_exponential(integrand f, const void* context, double a, double b,
                                               double rel_tol) {
    quadrature_result out;
    if (!std::isfinite(a) || !std::isfinite(b) || !(rel_tol > 0)) {
        out.status = exact_status::not_finite;
        return out;
    }
    if (a == b)
        return out;
    // x = centre + half tanh(pi/2 sinh t); the distance to the nearer end is computed as
    // half (1 - tanh(u)) = half / (e^u cosh u), never as a difference of nearly equal numbers.
    constexpr double k_t_max = 3.5; // the weights beyond are below 1e-20 of the interval
    constexpr int k_max_levels = 12;
    const double half = 0.5 * (b - a);
    auto pair_at = [&](double t) {
        const double u = std::numbers::pi / 2 * std::sinh(t);
        const double cu = std::cosh(u);
        const double weight = std::numbers::pi / 2 * std::cosh(t) / (cu * cu);
        const double gap = half / (std::exp(u) * cu);
        return weight * (f(a + gap, context) + f(b - gap, context));
    };
    double step = 1.0;
    double sum = f(a + half, context) * (std::numbers::pi / 2);
    out.evaluations = 1;
    for (double t = step; t <= k_t_max; t += step) {
        sum += pair_at(t);
        out.evaluations += 2;
    }
    double previous = sum * step * half;
    for (int level = 1; level <= k_max_levels; ++level) {
        step *= 0.5;
        // The new nodes lie halfway between the old.
        for (double t = step; t <= k_t_max; t += 2 * step) {
            sum += pair_at(t);
            out.evaluations += 2;
        }
        const double value = sum * step * half;
        out.value = value;
        out.error = std::fabs(value - previous);
        if (!std::isfinite(value)) {
            out.status = exact_status::not_finite;
            return out;
        }
        if (out.error <= rel_tol * std::fabs(value))
            return out;
        previous = value;
    }
    out.status = exact_status::no_convergence;
    return out;
}

} // namespace omnidir
