// The fixed-point field (width 7, 2 decimals, the dialog's result field) against the C
// library's "%7.2f" and against std::to_chars with right-justification, over one mix of values.
#include "numbers/fixed_field.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The snprintf run repeats this width and the decimals in its literal "%7.2f", so a change here
// must be made there too, or the three runs stop measuring the same field.
constexpr int k_width = 7;
constexpr int k_decimals = 2;
// Twenty full periods of the mix, so the shares come out exact: 320 typical, 40 large, 20 tiny and
// 20 special values.
constexpr std::size_t k_value_count = 400;
// Of every 20 values: 16 typed-looking values from 0.01 to 10000, 2 large, 1 tiny, 1 special.
constexpr std::size_t k_mix_period = 20;
// The shares act as consecutive slot ranges: 0 to 15 typical, 16 and 17 large, 18 tiny. Slot 19,
// the rest of the period, is special, so the three must add up to less than k_mix_period.
constexpr std::size_t k_typical_share = 16;
constexpr std::size_t k_large_share = 2;
constexpr std::size_t k_tiny_share = 1;
constexpr double k_negative_share = 0.25;
// Decades spanned, as (lowest power of ten, number of decades).
constexpr double k_typical_lowest = -2.0;
constexpr double k_typical_decades = 6.0;
constexpr double k_large_lowest = 5.0; // beyond any width-7 field
// The exponent stays below 5 + 33 = 38, so the conversion to float remains finite.
constexpr double k_large_decades = 33.0;
constexpr double k_tiny_lowest = -42.0; // subnormals included
// The exponent stays below -42 + 39 = -3, so these magnitudes show as zero at two decimals.
constexpr double k_tiny_decades = 39.0;
constexpr double k_hundredths = 100.0;

// A fixed linear congruential sequence, so every run measures the same values.
struct sequence {
    static constexpr std::uint64_t k_multiplier = 6364136223846793005ull;
    static constexpr std::uint64_t k_increment = 1442695040888963407ull;
    static constexpr int k_unit_bits = 53;
    std::uint64_t state;
    // Uniform in [0, 1).
    double next_unit() {
        // The unsigned product wraps modulo 2^64 by design. The top 53 bits are used because the
        // low bits of such a sequence repeat soon, and 53 bits fit a double exactly, which keeps
        // the result below 1.
        state = state * k_multiplier + k_increment;
        return std::ldexp(static_cast<double>(state >> (64 - k_unit_bits)), -k_unit_bits);
    }
};

// The order of the draws fixes the data: each slot draws once for the magnitude, and all but the
// special ones draw again for the sign. An added or moved draw changes every value after it.
std::array<float, k_value_count> make_values() {
    constexpr float k_specials[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity()};
    std::array<float, k_value_count> values{};
    sequence s{0x5EEDu};
    std::size_t special = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t slot = i % k_mix_period;
        const double u = s.next_unit();
        double v = 0;
        if (slot < k_typical_share) {
            // Log-uniform over 0.01 .. 10000, rounded to the hundredths a user types.
            v = std::round(std::pow(10.0, k_typical_lowest + k_typical_decades * u) *
                           k_hundredths) /
                k_hundredths;
        } else if (slot < k_typical_share + k_large_share) {
            v = std::pow(10.0, k_large_lowest + k_large_decades * u);
        } else if (slot < k_typical_share + k_large_share + k_tiny_share) {
            v = std::pow(10.0, k_tiny_lowest + k_tiny_decades * u);
        } else {
            // The counter moves only here, so the 20 special slots go through the five constants
            // four times each. No sign is drawn, as the list holds its own negatives.
            values[i] = k_specials[special++ % std::size(k_specials)];
            continue;
        }
        const bool negative = s.next_unit() < k_negative_share;
        values[i] = static_cast<float>(negative ? -v : v);
    }
    return values;
}

// Built once before main and shared by the three runs, so generation is never timed.
const std::array<float, k_value_count> k_values = make_values();

// Reports the time per field (seconds, shown with an SI prefix: "50n" is 50 ns).
void report_per_field(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k_values.size()));
    // The rate flag gives values per second over all iterations and the inversion turns that into
    // seconds per value: an iteration of 20 us over 400 values reads 50n.
    state.counters["per_field"] = benchmark::Counter(static_cast<double>(k_values.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void bm_fixed_field(benchmark::State& state) {
    // Exactly the field's width, with no room for a terminator, so it can't be read as a C string.
    char field[k_width];
    for (auto _ : state) {
        for (const float v : k_values) {
            const auto st = omnidir::cvt_ieee_s_to_text_ex(v, k_width, k_decimals, 0,
                                                           omnidir::k_fixed_point, field);
            benchmark::DoNotOptimize(st);
            benchmark::DoNotOptimize(field);
            // Makes the bytes in field count as observed, so the stores for one value can't be
            // dropped because the next value overwrites them.
            benchmark::ClobberMemory();
        }
    }
    report_per_field(state);
}
BENCHMARK(bm_fixed_field);

void bm_fixed_field_snprintf(benchmark::State& state) {
    // One byte more than the field, for the terminator snprintf writes.
    char field[k_width + 1];
    for (auto _ : state) {
        for (const float v : k_values) {
            // A value too wide is cut, not starred: 100000.00 returns 9 and leaves "100000." in
            // field.
            const int n = std::snprintf(field, sizeof field, "%7.2f", static_cast<double>(v));
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(field);
            benchmark::ClobberMemory();
        }
    }
    report_per_field(state);
}
BENCHMARK(bm_fixed_field_snprintf);

void bm_fixed_field_to_chars(benchmark::State& state) {
    // With a sign, the point and two decimals that makes 43 characters at most, so the conversion
    // always has room and only r.ptr is needed.
    constexpr int k_scratch = 64; // the largest float has 39 integer digits
    char scratch[k_scratch];
    char field[k_width];
    for (auto _ : state) {
        for (const float v : k_values) {
            const auto r = std::to_chars(scratch, scratch + k_scratch, v, std::chars_format::fixed,
                                         k_decimals);
            const auto length = static_cast<int>(r.ptr - scratch);
            // The sign counts too: 1000.00 just fits, while -1000.00 takes eight characters and
            // becomes seven asterisks.
            if (length > k_width) {
                std::memset(field, '*', k_width);
            } else {
                // For 30.00 the length is 5: the first two bytes stay blank and the digits start
                // at offset 2.
                std::memset(field, ' ', static_cast<std::size_t>(k_width - length));
                std::memcpy(field + (k_width - length), scratch, static_cast<std::size_t>(length));
            }
            benchmark::DoNotOptimize(field);
            benchmark::ClobberMemory();
        }
    }
    report_per_field(state);
}
BENCHMARK(bm_fixed_field_to_chars);

} // namespace
