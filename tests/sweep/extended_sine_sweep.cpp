// On-demand exhaustive check of the extended sine: for every finite single-precision Theta, the
// estimate's argument Theta * DTR, and extended_sine of it against the library's std::sin, bit for
// bit. Not part of the unit tests (they check a sample): a full run takes minutes.
//
// Usage: extended_sine_sweep [first_bits last_bits [threads]]   (inclusive; decimal or 0x hex)
#include "dialog/extended_sine.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "tests/support/theta_angles.h"
#include "tests/sweep/pattern_sweep.h"

namespace {

using omnidir::test_angles::argument_of;
using omnidir::test_angles::finite_theta;
using omnidir::test_angles::same_bits;

// Compares two computations of the sine over a range of bit patterns and reports where they
// differ. Each check_chunk call handles a half-open slice, counts in local variables and adds its
// totals to the shared sweep_state once at the end, while mismatch details go into a list under a
// lock, up to this cap. After run_sweep returns, main prints the state and exits with 0 for no
// mismatch, 1 for some, or 2 when parse_range rejects the arguments.
constexpr std::size_t k_reported_mismatches = 10;
// Used just for the within_pi count; it has no part in whether a pattern passes.
constexpr long double k_pi = 3.14159265358979323846264338327950288L;

struct mismatch {
    std::uint32_t bits;
    long double got;
    long double want;
};

struct sweep_state {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> within_pi{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report_lock;
    std::vector<mismatch> reported;
};

void check_chunk(sweep_state& s, std::uint64_t begin, std::uint64_t stop) {
    std::uint64_t checked = 0;
    std::uint64_t within_pi = 0;
    std::uint64_t mismatches = 0;
    // The 64-bit counter can reach a stop of 0x100000000, one past the last pattern, where a
    // 32-bit one would wrap to 0 and loop forever.
    for (std::uint64_t b = begin; b < stop; ++b) {
        const auto bits = static_cast<std::uint32_t>(b);
        // Skipped patterns enter no counter, so checked can be smaller than the printed range.
        if (!finite_theta(bits)) {
            continue;
        }
        const long double a = argument_of(bits);
        const long double got = omnidir::extended_sine(a);
        const long double want = std::sin(a);
        ++checked;
        if (std::fabs(a) <= k_pi) {
            ++within_pi;
        }
        if (!same_bits(got, want)) {
            ++mismatches;
            // Taken on a mismatch only, so matching patterns never wait for other threads.
            std::lock_guard<std::mutex> lock(s.report_lock);
            if (s.reported.size() < k_reported_mismatches) {
                s.reported.push_back({bits, got, want});
            }
        }
    }
    s.checked += checked;
    s.within_pi += within_pi;
    s.mismatches += mismatches;
}

} // namespace

int main(int argc, char** argv) {
    omnidir::sweep::pattern_range r;
    if (!omnidir::sweep::parse_range(argc, argv, r)) {
        return 2;
    }
    sweep_state s;
    const double seconds = omnidir::sweep::run_sweep(
        r, [&s](std::uint64_t begin, std::uint64_t stop) { check_chunk(s, begin, stop); });
    std::printf("Theta patterns 0x%08llX..0x%08llX, %llu threads\n",
                static_cast<unsigned long long>(r.first), static_cast<unsigned long long>(r.last),
                static_cast<unsigned long long>(r.threads));
    std::printf("finite Theta checked: %llu (argument within pi: %llu), mismatches: %llu, %.1f s\n",
                static_cast<unsigned long long>(s.checked.load()),
                static_cast<unsigned long long>(s.within_pi.load()),
                static_cast<unsigned long long>(s.mismatches.load()), seconds);
    for (const mismatch& m : s.reported) {
        // %La prints hexadecimal digits, which show a difference in the last bit that rounded
        // decimals could hide.
        std::printf("  Theta bits 0x%08X: got %La, want %La\n", m.bits, m.got, m.want);
    }
    return s.mismatches.load() == 0 ? 0 : 1;
}
