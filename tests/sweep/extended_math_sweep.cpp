// On-demand exhaustive check of the estimate's 64-bit sine and logarithm against MPFR: for every
// 32-bit pattern, taken as a Theta, the sine of Theta * DTR (after the reduction by pi * 2^62),
// the reciprocal, the aiming term's logarithm and its product with ten; taken as a beamwidth, the
// beamwidth term's logarithm and its product with ten. Each must be MPFR's correctly rounded
// value, bit for bit.
//
// Usage: extended_math_sweep [--wrong-log10-bit] [first_bits last_bits [threads]]
// --wrong-log10-bit flips the last bit of every logarithm first: the sweep must then fail.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "tests/support/estimate_arguments.h"
#include "tests/sweep/pattern_sweep.h"

namespace {

using namespace omnidir::test_arguments;

constexpr std::size_t k_reported_mismatches = 10;

struct sweep_state {
    bool wrong_log10_bit = false;
    std::atomic<std::uint64_t> sines{0};
    std::atomic<std::uint64_t> logarithms{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report_lock;
    std::vector<std::pair<std::uint32_t, checked_function>> reported;
};

void check_chunk(sweep_state& s, std::uint64_t begin, std::uint64_t stop) {
    reference ref;
    std::uint64_t sines = 0;
    std::uint64_t logarithms = 0;
    std::uint64_t mismatches = 0;
    for (std::uint64_t b = begin; b < stop; ++b) {
        const auto bits = static_cast<std::uint32_t>(b);
        const pattern_check c = check_pattern(ref, bits, s.wrong_log10_bit);
        sines += c.sines;
        logarithms += c.logarithms;
        if (c.mismatch != checked_function::none) {
            ++mismatches;
            std::lock_guard<std::mutex> lock(s.report_lock);
            if (s.reported.size() < k_reported_mismatches)
                s.reported.emplace_back(bits, c.mismatch);
        }
    }
    s.sines += sines;
    s.logarithms += logarithms;
    s.mismatches += mismatches;
}

} // namespace

int main(int argc, char** argv) {
    sweep_state s;
    s.wrong_log10_bit = omnidir::sweep::take_option(argc, argv, "--wrong-log10-bit");
    omnidir::sweep::pattern_range r;
    if (!omnidir::sweep::parse_range(argc, argv, r))
        return 2;
    const double seconds = omnidir::sweep::run_sweep(
        r, [&s](std::uint64_t begin, std::uint64_t stop) { check_chunk(s, begin, stop); });
    std::printf("patterns 0x%08llX..0x%08llX, %llu threads%s\n",
                static_cast<unsigned long long>(r.first), static_cast<unsigned long long>(r.last),
                static_cast<unsigned long long>(r.threads),
                s.wrong_log10_bit ? ", the last bit of each logarithm flipped" : "");
    for (const auto& [bits, f] : s.reported)
        std::printf("mismatch: pattern 0x%08X, %s\n", bits, function_name(f));
    std::printf("%llu sines, %llu logarithms, %llu patterns with a mismatch, %.1f s\n",
                static_cast<unsigned long long>(s.sines.load()),
                static_cast<unsigned long long>(s.logarithms.load()),
                static_cast<unsigned long long>(s.mismatches.load()), seconds);
    return s.mismatches == 0 ? 0 : 1;
}
