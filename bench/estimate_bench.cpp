// The portable estimate against version 1.0.0's x87 estimate (the library's long double sine and
// the x87 logarithm, kept in tests/sweep/x87_terms.h) on the batch speed script's pairs, in the
// same run; items_per_second counts pairs. The same pairs through the 64-bit sine and logarithm
// alone show where the time goes.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numbers/directivity.h"
#include "numbers/extended_log10.h"
#include "numbers/extended_sine.h"
#include "tests/sweep/x87_terms.h"

namespace {

struct pair {
    float beamw;
    float theta;
};

// The batch session's pairs (bench/batch_speed.sh): valid beamwidths and angles, in steps.
std::vector<pair> pairs() {
    std::vector<pair> p;
    for (int i = 0; i < 4096; ++i)
        p.push_back({5.0f + static_cast<float>((i * 7) % 175) + static_cast<float>(i % 4) * 0.25f,
                     1.0f + static_cast<float>((i * 13) % 179) + static_cast<float>(i % 3) * 0.5f});
    return p;
}

float x87_estimate(float beamw, float theta, float dtr) {
    const double a = static_cast<double>(theta) * static_cast<double>(dtr);
    const float t1 = *omnidir::x87::aiming_term(a);
    const double bw = static_cast<double>(beamw);
    const double b = (bw * bw) * static_cast<double>(omnidir::k_beamwidth_coefficient);
    const double q = 101.0 / (bw - b);
    return static_cast<float>(omnidir::x87::beamwidth_term(q) + static_cast<double>(t1));
}

float portable_estimate(float beamw, float theta, float dtr) {
    return omnidir::estimate_directivity(beamw, theta, dtr).value;
}

template <float (*estimate)(float, float, float)>
void bm_estimate(benchmark::State& state) {
    const std::vector<pair> p = pairs();
    for (auto _ : state) {
        for (const pair& x : p) {
            float v = estimate(x.beamw, x.theta, omnidir::k_degrees_to_radians);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * p.size()));
}

void bm_estimate_x87(benchmark::State& s) {
    bm_estimate<x87_estimate>(s);
}
void bm_estimate_portable(benchmark::State& s) {
    bm_estimate<portable_estimate>(s);
}

template <omnidir::extended_real (*sine)(const omnidir::extended_real&)>
void bm_sine(benchmark::State& state) {
    const std::vector<pair> p = pairs();
    for (auto _ : state) {
        for (const pair& x : p) {
            const double a =
                static_cast<double>(x.theta) * static_cast<double>(omnidir::k_degrees_to_radians);
            omnidir::extended_real v = sine(omnidir::to_extended(a));
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * p.size()));
}

template <omnidir::extended_real (*log10)(double)>
void bm_log10(benchmark::State& state) {
    const std::vector<pair> p = pairs();
    for (auto _ : state) {
        for (const pair& x : p) {
            omnidir::extended_real v = log10(1.0 + static_cast<double>(x.beamw));
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * p.size()));
}

// The sine and the logarithm as the estimate calls them (the first attempt, the wide ones where
// it cannot decide), and the wide attempts alone, as the estimate called them before.
void bm_sine_64(benchmark::State& s) {
    bm_sine<omnidir::extended_sine>(s);
}
void bm_sine_64_wide(benchmark::State& s) {
    bm_sine<omnidir::extended_sine_wide>(s);
}
void bm_log10_64(benchmark::State& s) {
    bm_log10<omnidir::extended_log10>(s);
}
void bm_log10_64_wide(benchmark::State& s) {
    bm_log10<omnidir::extended_log10_wide>(s);
}

} // namespace

BENCHMARK(bm_estimate_x87);
BENCHMARK(bm_estimate_portable);
BENCHMARK(bm_sine_64);
BENCHMARK(bm_sine_64_wide);
BENCHMARK(bm_log10_64);
BENCHMARK(bm_log10_64_wide);
