// The time of one exact directivity for each family (the closed forms that --exact computes, and
// the adaptive quadrature that checks them), against the dialog's estimate of the same rows in
// the same run: the plain row's numbers. items_per_second counts rows.
#include <benchmark/benchmark.h>

#include <vector>

#include "numbers/approximations.h"
#include "numbers/directivity.h"
#include "numbers/exact_directivity.h"

namespace {

struct row {
    float beamwidth;
    float theta;
};

// Beamwidths from 1 to 170 degrees; Theta from 5 to 90 (sin-n: 90 only), and for the line the
// rows that a line source can take.
std::vector<row> rows(omnidir::pattern_family f) {
    std::vector<row> out;
    for (int i = 0; out.size() < 512; ++i) {
        const row r{1.0f + static_cast<float>((i * 7) % 170),
                    f == omnidir::pattern_family::sin_n ? 90.0f
                                                        : 5.0f + static_cast<float>((i * 13) % 86)};
        if (omnidir::exact_directivity(f, r.beamwidth, r.theta).status == omnidir::exact_status::ok)
            out.push_back(r);
    }
    return out;
}

void estimate_baseline(benchmark::State& state) {
    const std::vector<row> r = rows(omnidir::pattern_family::gaussian);
    std::size_t i = 0;
    for (auto _ : state) {
        const row& x = r[i++ % r.size()];
        benchmark::DoNotOptimize(
            omnidir::estimate_directivity(x.beamwidth, x.theta, omnidir::k_degrees_to_radians));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(estimate_baseline);

void exact_row(benchmark::State& state) {
    const auto f = static_cast<omnidir::pattern_family>(state.range(0));
    const auto method = static_cast<omnidir::exact_method>(state.range(1));
    const std::vector<row> r = rows(f);
    std::size_t i = 0;
    for (auto _ : state) {
        const row& x = r[i++ % r.size()];
        benchmark::DoNotOptimize(omnidir::exact_directivity(f, x.beamwidth, x.theta, method));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(omnidir::pattern_family_name(f)) +
                   (method == omnidir::exact_method::closed_form ? " closed form" : " quadrature"));
}
BENCHMARK(exact_row)->ArgsProduct({{0, 1, 2}, {0, 1}});

void approximation_row(benchmark::State& state) {
    const std::vector<row> r = rows(omnidir::pattern_family::gaussian);
    std::size_t i = 0;
    for (auto _ : state) {
        const row& x = r[i++ % r.size()];
        benchmark::DoNotOptimize(omnidir::approximate_directivity(
            omnidir::approximation::square_root, x.beamwidth, x.theta));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(approximation_row);

} // namespace
