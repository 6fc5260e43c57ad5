// The driver the exhaustive sweeps share: the command line (a range of 32-bit patterns and a
// thread count), the patterns handed out to the threads a chunk at a time, and the time taken.
// Each sweep keeps its own check of one pattern and its own report.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace omnidir::sweep {

constexpr std::uint64_t k_last_pattern = 0xFFFFFFFFull;
constexpr std::uint64_t k_chunk = 1u << 20;
constexpr std::uint64_t k_thread_limit = 1024;

struct pattern_range {
    std::uint64_t first = 0;
    std::uint64_t last = k_last_pattern; // inclusive
    std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
};

inline bool parse_number(const char* text, std::uint64_t limit, std::uint64_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || v > limit)
        return false;
    out = v;
    return true;
}

// Takes a leading option: true, with the option taken off the arguments (argv[0] moves up), when
// argv[1] is `name`.
inline bool take_option(int& argc, char**& argv, const char* name) {
    if (argc < 2 || std::strcmp(argv[1], name) != 0)
        return false;
    argv[1] = argv[0];
    ++argv;
    --argc;
    return true;
}

// `program [first_bits last_bits [threads]]`, inclusive, decimal or 0x-prefixed hex. False, after
// the usage line on standard error, for anything else.
inline bool parse_range(int argc, char** argv, pattern_range& r) {
    const bool ok =
        argc == 1 ||
        ((argc == 3 || argc == 4) && parse_number(argv[1], k_last_pattern, r.first) &&
         parse_number(argv[2], k_last_pattern, r.last) && r.last >= r.first &&
         (argc == 3 || (parse_number(argv[3], k_thread_limit, r.threads) && r.threads > 0)));
    if (!ok)
        std::fprintf(stderr, "usage: %s [first_bits last_bits [threads]]\n", argv[0]);
    return ok;
}

// Calls check_chunk(begin, stop) for consecutive chunks [begin, stop) of the range, on
// r.threads threads at once; returns the seconds it took. check_chunk runs concurrently with
// itself: what it adds up across chunks must be atomic or locked.
template <class CheckChunk>
double run_sweep(const pattern_range& r, CheckChunk check_chunk) {
    const std::uint64_t end = r.last + 1;
    std::atomic<std::uint64_t> next{r.first};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (std::uint64_t i = 0; i < r.threads; ++i) {
        pool.emplace_back([&] {
            for (;;) {
                const std::uint64_t begin = next.fetch_add(k_chunk);
                if (begin >= end)
                    break;
                check_chunk(begin, std::min(begin + k_chunk, end));
            }
        });
    }
    for (auto& t : pool)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace omnidir::sweep
