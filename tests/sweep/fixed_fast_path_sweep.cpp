// Exhaustive check of the fixed field's fast path: every bit pattern at widths 7 and 8 with 2
// decimals, the fast path against the exact field (bytes, status, nothing outside the field).
// Not part of the unit tests, which take a sample: a full run takes minutes on every core.
//
// Usage: fixed_fast_path_sweep [first_bits last_bits [threads]]   (inclusive; decimal or 0x hex)
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sweep/fixed_fast_path_check.h"
#include "tests/sweep/pattern_sweep.h"

namespace {

using omnidir::sweep::fast_path_finding;

constexpr std::size_t k_reported_mismatches = 10;

struct mismatch {
    std::uint32_t bits;
    int w;
    fast_path_finding finding;
};

struct sweep_state {
    std::atomic<std::uint64_t> fields{0};
    std::atomic<std::uint64_t> fast_fields{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report_lock;
    std::vector<mismatch> reported;
};

void check_chunk(sweep_state& s, std::uint64_t begin, std::uint64_t stop) {
    std::uint64_t fields = 0;
    std::uint64_t fast = 0;
    std::uint64_t mismatches = 0;
    for (std::uint64_t b = begin; b < stop; ++b) {
        const auto bits = static_cast<std::uint32_t>(b);
        for (const int w : omnidir::sweep::k_fast_widths) {
            const fast_path_finding f = omnidir::sweep::compare_fast_path(bits, w);
            ++fields;
            fast += f.fast ? 1 : 0;
            if (!f.same) {
                ++mismatches;
                std::lock_guard<std::mutex> lock(s.report_lock);
                if (s.reported.size() < k_reported_mismatches) {
                    s.reported.push_back({bits, w, f});
                }
            }
        }
    }
    s.fields += fields;
    s.fast_fields += fast;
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
    std::printf("patterns 0x%08llX..0x%08llX, widths 7 and 8, %d decimals, %llu threads\n",
                static_cast<unsigned long long>(r.first), static_cast<unsigned long long>(r.last),
                omnidir::sweep::k_fast_decimals, static_cast<unsigned long long>(r.threads));
    std::printf("fields checked: %llu, on the fast path: %llu, mismatches: %llu, %.1f s\n",
                static_cast<unsigned long long>(s.fields.load()),
                static_cast<unsigned long long>(s.fast_fields.load()),
                static_cast<unsigned long long>(s.mismatches.load()), seconds);
    for (const mismatch& m : s.reported) {
        std::printf("  bits 0x%08X w=%d: fast \"%s\" (status %d), exact \"%s\" (status %d)\n",
                    m.bits, m.w, m.finding.fast_text.c_str(), m.finding.fast_status,
                    m.finding.exact_text.c_str(), m.finding.exact_status);
    }
    return s.mismatches.load() == 0 ? 0 : 1;
}
