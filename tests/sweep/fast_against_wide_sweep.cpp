// On-demand exhaustive check of the first attempts of the estimate's 64-bit sine and logarithm
// against their wide attempts, which extended_math_sweep holds against MPFR: for every 32-bit
// pattern, taken as a Theta, the sine of Theta * DTR (after the reduction by pi * 2^62) and the
// logarithm of the magnitude of its reciprocal; taken as a beamwidth, the beamwidth term's
// logarithm. Wherever the first attempt decides, its value must be the wide attempts', bit for
// bit; the sweep counts the arguments it decided and those it left to the wide attempts, and
// lists the first of those. The reciprocal of every sine and ten times every logarithm must be
// the reference steps' doubles (tests/support/estimate_roundings.h).
//
// Usage: fast_against_wide_sweep [--wrong-fast-bit | --wrong-rounding-bit]
//                                [first_bits last_bits [threads]]
// --wrong-fast-bit flips the last bit of every value the first attempt decides, and
// --wrong-rounding-bit that of every reciprocal and product with ten: the sweep must then fail.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "tests/support/fast_against_wide.h"
#include "tests/sweep/pattern_sweep.h"

namespace {

using namespace omnidir::test_arguments;

constexpr std::size_t k_listed = 12;

struct sweep_state {
    wrong_bit wrong = wrong_bit::none;
    std::atomic<std::uint64_t> sines{0};
    std::atomic<std::uint64_t> logarithms{0};
    std::atomic<std::uint64_t> sines_decided{0};
    std::atomic<std::uint64_t> logarithms_decided{0};
    std::atomic<std::uint64_t> roundings{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex list_lock;
    std::vector<attempt_case> mismatched;
    std::vector<attempt_case> fell_back;
};

void check_chunk(sweep_state& s, std::uint64_t begin, std::uint64_t stop) {
    std::uint64_t sines = 0;
    std::uint64_t logarithms = 0;
    std::uint64_t sines_decided = 0;
    std::uint64_t logarithms_decided = 0;
    std::uint64_t roundings = 0;
    std::uint64_t mismatches = 0;
    for (std::uint64_t b = begin; b < stop; ++b) {
        const fast_check c = check_fast_against_wide(static_cast<std::uint32_t>(b), s.wrong);
        sines += c.sines;
        logarithms += c.logarithms;
        sines_decided += c.sines_decided;
        logarithms_decided += c.logarithms_decided;
        roundings += c.roundings;
        if (c.mismatch)
            ++mismatches;
        if (c.mismatch || c.fell_back) {
            std::lock_guard<std::mutex> lock(s.list_lock);
            if (c.mismatch && s.mismatched.size() < k_listed)
                s.mismatched.push_back(*c.mismatch);
            if (c.fell_back && s.fell_back.size() < k_listed)
                s.fell_back.push_back(*c.fell_back);
        }
    }
    s.sines += sines;
    s.logarithms += logarithms;
    s.sines_decided += sines_decided;
    s.logarithms_decided += logarithms_decided;
    s.roundings += roundings;
    s.mismatches += mismatches;
}

void print_case(const char* what, const attempt_case& a) {
    if (a.function == attempted::sine || a.function == attempted::reciprocal ||
        a.function == attempted::ten_times)
        std::printf("%s: pattern 0x%08X, %s of %s0x%016llXp%d\n", what, a.pattern,
                    attempted_name(a.function), a.sine_argument.negative ? "-" : "",
                    static_cast<unsigned long long>(a.sine_argument.significand),
                    a.sine_argument.exponent - 64);
    else
        std::printf("%s: pattern 0x%08X, %s of %a\n", what, a.pattern, attempted_name(a.function),
                    a.log_argument);
}

unsigned long long count(const std::atomic<std::uint64_t>& n) {
    return static_cast<unsigned long long>(n.load());
}

} // namespace

int main(int argc, char** argv) {
    sweep_state s;
    if (omnidir::sweep::take_option(argc, argv, "--wrong-fast-bit"))
        s.wrong = wrong_bit::first_attempts;
    else if (omnidir::sweep::take_option(argc, argv, "--wrong-rounding-bit"))
        s.wrong = wrong_bit::roundings;
    omnidir::sweep::pattern_range r;
    if (!omnidir::sweep::parse_range(argc, argv, r))
        return 2;
    const double seconds = omnidir::sweep::run_sweep(
        r, [&s](std::uint64_t begin, std::uint64_t stop) { check_chunk(s, begin, stop); });
    std::printf("patterns 0x%08llX..0x%08llX, %llu threads%s\n",
                static_cast<unsigned long long>(r.first), static_cast<unsigned long long>(r.last),
                static_cast<unsigned long long>(r.threads),
                s.wrong == wrong_bit::first_attempts
                    ? ", the last bit of each first attempt's value flipped"
                : s.wrong == wrong_bit::roundings ? ", the last bit of each step to double flipped"
                                                  : "");
    for (const attempt_case& a : s.fell_back)
        print_case("left to the wide attempts", a);
    for (const attempt_case& a : s.mismatched)
        print_case("mismatch", a);
    std::printf("%llu sines, %llu decided by the first attempt, %llu left to the wide ones\n",
                count(s.sines), count(s.sines_decided), count(s.sines) - count(s.sines_decided));
    std::printf("%llu logarithms, %llu decided by the first attempt, %llu left to the wide ones\n",
                count(s.logarithms), count(s.logarithms_decided),
                count(s.logarithms) - count(s.logarithms_decided));
    std::printf("%llu reciprocals and products with ten against the reference steps\n",
                count(s.roundings));
    std::printf("%llu patterns with a mismatch, %.1f s\n", count(s.mismatches), seconds);
    return s.mismatches == 0 ? 0 : 1;
}
