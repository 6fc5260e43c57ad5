// On-demand exhaustive check of the extended sine: for every finite single-precision Theta, the
// estimate's argument Theta * DTR, and extended_sine of it against the library's std::sin, bit for
// bit. Not part of the unit tests (they check a sample): a full run takes minutes.
//
// Usage: extended_sine_sweep [first_bits last_bits [threads]]   (inclusive; decimal or 0x hex)
#include "dialog/extended_sine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/theta_angles.h"

namespace {

using omnidir::test_angles::argument_of;
using omnidir::test_angles::finite_theta;
using omnidir::test_angles::same_bits;

constexpr std::uint64_t k_chunk = 1u << 20;
constexpr std::size_t k_reported_mismatches = 10;
constexpr long double k_pi = 3.14159265358979323846264338327950288L;

struct mismatch {
    std::uint32_t bits;
    long double got;
    long double want;
};

struct sweep_state {
    std::uint64_t end; // one past the last pattern
    std::atomic<std::uint64_t> next;
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> within_pi{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report_lock;
    std::vector<mismatch> reported;
};

void sweep_worker(sweep_state& s) {
    std::uint64_t checked = 0;
    std::uint64_t within_pi = 0;
    std::uint64_t mismatches = 0;
    for (;;) {
        const std::uint64_t begin = s.next.fetch_add(k_chunk);
        if (begin >= s.end) {
            break;
        }
        const std::uint64_t stop = std::min(begin + k_chunk, s.end);
        for (std::uint64_t b = begin; b < stop; ++b) {
            const auto bits = static_cast<std::uint32_t>(b);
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
                std::lock_guard<std::mutex> lock(s.report_lock);
                if (s.reported.size() < k_reported_mismatches) {
                    s.reported.push_back({bits, got, want});
                }
            }
        }
    }
    s.checked += checked;
    s.within_pi += within_pi;
    s.mismatches += mismatches;
}

bool parse_number(const char* text, std::uint64_t limit, std::uint64_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || v > limit) {
        return false;
    }
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t first = 0;
    std::uint64_t last = 0xFFFFFFFFull;
    std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
    const bool arguments_ok =
        argc == 1 || ((argc == 3 || argc == 4) && parse_number(argv[1], 0xFFFFFFFFull, first) &&
                      parse_number(argv[2], 0xFFFFFFFFull, last) && last >= first &&
                      (argc == 3 || (parse_number(argv[3], 1024, threads) && threads > 0)));
    if (!arguments_ok) {
        std::fprintf(stderr, "usage: %s [first_bits last_bits [threads]]\n", argv[0]);
        return 2;
    }
    sweep_state s;
    s.end = last + 1;
    s.next = first;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (std::uint64_t i = 0; i < threads; ++i) {
        pool.emplace_back(sweep_worker, std::ref(s));
    }
    for (auto& t : pool) {
        t.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Theta patterns 0x%08llX..0x%08llX, %llu threads\n",
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
                static_cast<unsigned long long>(threads));
    std::printf("finite Theta checked: %llu (argument within pi: %llu), mismatches: %llu, %.1f s\n",
                static_cast<unsigned long long>(s.checked.load()),
                static_cast<unsigned long long>(s.within_pi.load()),
                static_cast<unsigned long long>(s.mismatches.load()), seconds);
    for (const mismatch& m : s.reported) {
        std::printf("  Theta bits 0x%08X: got %La, want %La\n", m.bits, m.got, m.want);
    }
    return s.mismatches.load() == 0 ? 0 : 1;
}
