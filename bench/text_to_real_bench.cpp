// Text-to-real conversion of the tokens a user types at the dialog, against strtof and
// std::from_chars<float> on the same tokens in the same run. items_per_second counts tokens.
#include "numbers/text_to_real.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {

// Beamwidths and angles as they are typed: whole numbers, decimals, an exponent, a sign.
constexpr const char* k_dialog_tokens[] = {"30", "90.5", "1e2", "370.37033", "-0.001"};
constexpr auto k_token_count = static_cast<std::int64_t>(std::size(k_dialog_tokens));

void bm_cvt_text_to_ieee_s(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* token : k_dialog_tokens) {
            float out = 0.0f;
            // Hide the token from the optimiser so that nothing is folded at compile time.
            const char* text = token;
            benchmark::DoNotOptimize(text);
            const auto st =
                omnidir::cvt_text_to_ieee_s(text, 0, 0, omnidir::k_cvt_blank_is_zero, out);
            benchmark::DoNotOptimize(st);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * k_token_count);
}
BENCHMARK(bm_cvt_text_to_ieee_s);

void bm_strtof(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* token : k_dialog_tokens) {
            const char* text = token;
            benchmark::DoNotOptimize(text);
            char* end = nullptr;
            float out = std::strtof(text, &end);
            benchmark::DoNotOptimize(end);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * k_token_count);
}
BENCHMARK(bm_strtof);

void bm_from_chars(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* token : k_dialog_tokens) {
            const char* text = token;
            benchmark::DoNotOptimize(text);
            // The length is taken inside the loop, as the other two must find the end as well.
            const std::string_view view(text);
            float out = 0.0f;
            const auto result = std::from_chars(view.data(), view.data() + view.size(), out);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * k_token_count);
}
BENCHMARK(bm_from_chars);

} // namespace
