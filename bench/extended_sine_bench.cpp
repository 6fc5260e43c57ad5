// The estimate's sine on the dialog's angles: extended_sine against the library's std::sin on the
// same arguments in the same run. Two sets of Theta: the batch speed script's (whole degrees 1 to
// 179) and the fast range's (within 8.5 degrees of 90 and below 180). items_per_second counts
// arguments.
#include "dialog/extended_sine.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

std::vector<long double> arguments(bool fast_range) {
    const float dtr = std::bit_cast<float>(0x3C8EFA35u);
    std::vector<long double> a;
    for (int i = 0; i < 179; ++i) {
        const float theta = fast_range ? (i % 2 == 0 ? 82.0f + static_cast<float>(i % 16)
                                                     : 172.5f + static_cast<float>(i % 7))
                                       : 1.0f + static_cast<float>((i * 13) % 179);
        a.push_back(static_cast<double>(theta) * static_cast<double>(dtr));
    }
    return a;
}

template <long double (*sine)(long double)>
void run(benchmark::State& state, bool fast_range) {
    const std::vector<long double> a = arguments(fast_range);
    for (auto _ : state) {
        for (long double x : a) {
            benchmark::DoNotOptimize(x);
            long double s = sine(x);
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}

long double library_sine(long double x) {
    return std::sin(x);
}

void bm_library_sine_session_angles(benchmark::State& s) {
    run<library_sine>(s, false);
}
void bm_extended_sine_session_angles(benchmark::State& s) {
    run<omnidir::extended_sine>(s, false);
}
void bm_library_sine_fast_range(benchmark::State& s) {
    run<library_sine>(s, true);
}
void bm_extended_sine_fast_range(benchmark::State& s) {
    run<omnidir::extended_sine>(s, true);
}
BENCHMARK(bm_library_sine_session_angles);
BENCHMARK(bm_extended_sine_session_angles);
BENCHMARK(bm_library_sine_fast_range);
BENCHMARK(bm_extended_sine_fast_range);

} // namespace
