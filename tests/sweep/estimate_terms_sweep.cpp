// On-demand exhaustive comparison of the portable estimate with version 1.0.0's x86-64 estimate.
// The estimate is float(B + T), one double addition rounded to single, of a beamwidth term B (a
// double, a function of the beamwidth alone) and an aiming term T (a single, a function of Theta
// alone); so every pair is covered by:
//   1. every Theta pattern: today's T against 1.0.0's; the distinct values T takes, kept;
//   2. every beamwidth pattern: today's B against 1.0.0's;
//   3. for every Theta whose T changed, every beamwidth: the estimate of the pair, new and old;
//   4. for every beamwidth whose B changed, every distinct unchanged T for which the estimate
//      changes: float(B_old + T) != float(B_new + T). Only a T that puts the sum within a few
//      units of a double of the halfway point between two singles can, so the search visits
//      those alone, binade by binade, and tries each one exactly.
// It lists every pair whose estimate changed, with the decimals at which the change shows, and
// fails when one shows at the dialog's 2 decimals or when the counts differ from the ones below,
// found by the last full run (so that a changed bit of the estimate cannot pass unnoticed).
//
// Usage: estimate_terms_sweep [--wrong-log10-bit] [--expect AIMING BEAMWIDTH PAIRS]
//                             [first_bits last_bits [threads]]
// --expect gives the counts a part of the range must find (a sample: its pairs are those of its own
// aiming terms); --wrong-log10-bit flips the last bit of every new logarithm, which the counts
// must catch.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "numbers/directivity.h"
#include "numbers/extended_real.h"
#include "numbers/kept_estimates.h"
#include "tests/support/estimate_arguments.h"
#include "tests/sweep/pattern_sweep.h"
#include "tests/sweep/x87_terms.h"

namespace {

using namespace omnidir;
using omnidir::test_arguments::beamwidth_log_argument;
using omnidir::test_arguments::sine_argument;

// The last full run's counts (all 2^32 patterns), which a full run must find again once they are
// recorded here (tests/sweep/README.md says which runs have been made).
constexpr bool k_full_run_recorded = true;
constexpr std::uint64_t k_expected_aiming_changes = 0;
constexpr std::uint64_t k_expected_beamwidth_changes = 287640;
constexpr std::uint64_t k_expected_pair_changes = 36692;

bool g_wrong_log10_bit = false;

// Ranges up to this size hold the search against trying every distinct aiming term.
constexpr std::uint64_t k_validated_range = std::uint64_t{1} << 20;

std::optional<extended_real> log10_of(double x) {
    const math_outcome o = log10_outcome(x);
    if (o.error)
        return std::nullopt;
    extended_real v = o.value;
    if (g_wrong_log10_bit && v.what == extended_real::kind::finite && !v.is_zero())
        v.significand ^= 1;
    return v;
}

std::optional<float> new_aiming_term(double a) {
    const math_outcome s = sine_outcome(to_extended(a));
    if (s.error)
        return std::nullopt;
    const std::optional<extended_real> l = log10_of(reciprocal_to_double(s.value));
    if (!l)
        return std::nullopt;
    return static_cast<float>(ten_times_to_double(*l));
}

double new_beamwidth_term(double q) {
    return ten_times_to_double(*log10_of(q));
}

bool same(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

float estimate(double b, float t) {
    return static_cast<float>(b + static_cast<double>(t));
}

// Today's estimate of a pair from its terms: the kept 1.0.0 value where the pair has one.
float new_estimate(std::uint32_t beamw, double b, float t) {
    if (const std::optional<float> kept = kept_estimate(std::bit_cast<float>(beamw), t))
        return *kept;
    return estimate(b, t);
}

struct changed_aiming {
    std::uint32_t theta;
    float old_term;
    float new_term;
};
struct changed_beamwidth {
    std::uint32_t beamw;
    double old_term;
    double new_term;
};
struct changed_pair {
    std::uint32_t beamw;
    std::uint32_t theta; // 0 until a Theta of the aiming term is found
    float aiming;        // the aiming term (new)
    float old_estimate;
    float new_estimate;
};

// The distinct unchanged aiming terms, one bit per single-precision pattern (positive ones only:
// the aiming term is never negative).
class term_set {
  public:
    term_set() : words_(std::size_t{1} << 25) {}
    void insert(float t) {
        const std::uint32_t b = std::bit_cast<std::uint32_t>(t);
        words_[b >> 6].fetch_or(std::uint64_t{1} << (b & 63), std::memory_order_relaxed);
        for (std::uint32_t v = lowest_.load(); b < v && !lowest_.compare_exchange_weak(v, b);)
            ;
        for (std::uint32_t v = highest_.load(); b > v && !highest_.compare_exchange_weak(v, b);)
            ;
    }
    bool contains(std::uint32_t b) const {
        return b < 0x80000000u && (words_[b >> 6].load(std::memory_order_relaxed) >> (b & 63)) & 1;
    }
    // Calls f(bits) for every member in [first, last].
    template <class F>
    void each(std::uint32_t first, std::uint32_t last, F f) const {
        first = std::max(first, lowest_.load());
        last = std::min(last, highest_.load());
        for (std::uint64_t b = first; b <= last;) {
            const std::uint64_t w = words_[b >> 6].load(std::memory_order_relaxed) >> (b & 63);
            if (w == 0) {
                b = (b | 63) + 1;
                continue;
            }
            b += static_cast<unsigned>(std::countr_zero(w));
            if (b > last)
                break;
            f(static_cast<std::uint32_t>(b));
            ++b;
        }
    }

  private:
    std::vector<std::atomic<std::uint64_t>> words_;
    std::atomic<std::uint32_t> lowest_{0xFFFFFFFFu}; // the members lie in [lowest_, highest_]
    std::atomic<std::uint32_t> highest_{0};
};

struct sweep_state {
    term_set terms;
    std::atomic<std::uint64_t> aiming_checked{0};
    std::atomic<std::uint64_t> beamwidth_checked{0};
    std::mutex lock;
    std::vector<changed_aiming> aiming;
    std::vector<changed_beamwidth> beamwidth;
    std::vector<changed_pair> pairs;
    std::uint64_t aiming_error_changes = 0;
};

void terms_chunk(sweep_state& s, std::uint64_t begin, std::uint64_t stop) {
    std::uint64_t aiming_checked = 0;
    std::uint64_t beamwidth_checked = 0;
    for (std::uint64_t b = begin; b < stop; ++b) {
        const auto bits = static_cast<std::uint32_t>(b);
        if (const std::optional<double> a = sine_argument(bits)) {
            const std::optional<float> t_new = new_aiming_term(*a);
            const std::optional<float> t_old = x87::aiming_term(*a);
            ++aiming_checked;
            if (t_new.has_value() != t_old.has_value()) {
                std::lock_guard<std::mutex> g(s.lock);
                ++s.aiming_error_changes;
            } else if (t_new) {
                if (same(*t_new, *t_old)) {
                    s.terms.insert(*t_new);
                } else {
                    std::lock_guard<std::mutex> g(s.lock);
                    s.aiming.push_back({bits, *t_old, *t_new});
                }
            }
        }
        if (const std::optional<double> q = beamwidth_log_argument(bits)) {
            const double b_new = new_beamwidth_term(*q);
            const double b_old = x87::beamwidth_term(*q);
            ++beamwidth_checked;
            if (!same(b_new, b_old)) {
                std::lock_guard<std::mutex> g(s.lock);
                s.beamwidth.push_back({bits, b_old, b_new});
            }
        }
    }
    s.aiming_checked += aiming_checked;
    s.beamwidth_checked += beamwidth_checked;
}

// 3: the pairs of every changed aiming term with every beamwidth.
void changed_aiming_chunk(sweep_state& s, std::uint64_t begin, std::uint64_t stop) {
    for (std::uint64_t b = begin; b < stop; ++b) {
        const auto bits = static_cast<std::uint32_t>(b);
        const std::optional<double> q = beamwidth_log_argument(bits);
        if (!q)
            continue;
        const double b_new = new_beamwidth_term(*q);
        const double b_old = x87::beamwidth_term(*q);
        for (const changed_aiming& c : s.aiming) {
            const float e_old = estimate(b_old, c.old_term);
            const float e_new = new_estimate(bits, b_new, c.new_term);
            if (!same(e_old, e_new)) {
                std::lock_guard<std::mutex> g(s.lock);
                s.pairs.push_back({bits, c.theta, c.new_term, e_old, e_new});
            }
        }
    }
}

// 4: for one changed beamwidth term, every unchanged aiming term T with a changed estimate.
void search_aiming_terms(const sweep_state& s, const changed_beamwidth& c,
                         std::vector<changed_pair>& found) {
    const double lo = std::min(c.old_term, c.new_term);
    const double hi = std::max(c.old_term, c.new_term);
    auto try_term = [&](std::uint32_t t_bits) {
        if (!s.terms.contains(t_bits))
            return;
        const float t = std::bit_cast<float>(t_bits);
        const float e_old = estimate(c.old_term, t);
        const float e_new = new_estimate(c.beamw, c.new_term, t);
        if (!same(e_old, e_new))
            found.push_back({c.beamw, 0, t, e_old, e_new});
    };
    // Binades of T: the exponent field 0 (zero and the subnormals) to 254.
    for (int field = 0; field <= 254; ++field) {
        const std::uint32_t first = static_cast<std::uint32_t>(field) << 23;
        const std::uint32_t last = first | 0x7FFFFFu;
        const double t_lo = field == 0 ? 0.0 : std::ldexp(1.0, field - 127);
        const double t_hi = std::ldexp(1.0, field == 0 ? -126 : field - 126); // above the binade
        const double u_t = std::ldexp(1.0, field == 0 ? -149 : field - 150);
        // Below half a unit of the term's last place, B + T rounds back to B.
        if (t_hi <= std::ldexp(std::nextafter(lo, INFINITY) - lo, -1)) {
            if (!same(static_cast<float>(c.old_term), static_cast<float>(c.new_term)))
                s.terms.each(first, last, try_term);
            continue;
        }
        const double s_lo = lo + t_lo;
        const double s_hi = hi + t_hi;
        // The window: how far from a halfway point B + T may lie and still change the rounding.
        const double w = (hi - lo) + 4.0 * (std::nextafter(s_hi, INFINITY) - s_hi);
        // Binades of the sum.
        for (int e_s = std::ilogb(s_lo); e_s <= std::ilogb(s_hi); ++e_s) {
            const double u_s = std::ldexp(1.0, e_s - 23);
            const double m_first = std::max(s_lo - w, std::ldexp(1.0, e_s));
            const double m_last = std::min(s_hi + w, std::ldexp(1.0, e_s + 1));
            if (u_t > 2.0 * w && u_t >= u_s) {
                // T in the sum's binade: B + T is at a halfway point only if B is.
                const double r = std::fmod(lo, u_s);
                if (std::fabs(r - u_s / 2) <= w + u_s * 0x1p-40)
                    s.terms.each(first, last, try_term);
            } else if (u_t > 2.0 * w) {
                // Halfway points are multiples of u_t: B must lie within w of one.
                const double r = std::fmod(lo, u_t);
                if (std::min(r, u_t - r) > w + u_t * 0x1p-40)
                    continue;
                const double b_near = r <= u_t / 2 ? lo - r : lo - r + u_t;
                for (double m = (std::floor(m_first / u_s) + 0.5) * u_s; m <= m_last; m += u_s) {
                    const double t = m - b_near;
                    for (double cand : {t - u_t, t, t + u_t}) {
                        if (cand >= t_lo && cand < t_hi)
                            try_term(std::bit_cast<std::uint32_t>(static_cast<float>(cand)));
                    }
                }
            } else {
                // Small terms: few halfway points, a run of candidates next to each.
                for (double m = (std::floor(m_first / u_s) + 0.5) * u_s; m <= m_last; m += u_s) {
                    const double from = std::max(t_lo, m - hi - w);
                    const double to = std::min(t_hi, m - lo + w);
                    if (from > to)
                        continue;
                    const auto f = std::bit_cast<std::uint32_t>(static_cast<float>(from));
                    const auto t = std::bit_cast<std::uint32_t>(static_cast<float>(to));
                    s.terms.each(std::max(first, f > 0 ? f - 1 : 0), std::min(last, t + 1),
                                 try_term);
                }
            }
        }
    }
}

bool shows_at(float a, float b, int digits) {
    char x[64];
    char y[64];
    std::snprintf(x, sizeof x, "%.*f", digits, static_cast<double>(a));
    std::snprintf(y, sizeof y, "%.*f", digits, static_cast<double>(b));
    return std::strcmp(x, y) != 0;
}

// Subtle: from 0, not from the dialog's 2 decimals, and not a threshold: a change of one unit
// that straddles 317.15 shows at 1 decimal (317.2 against 317.1) and not at 2, 3 or 4.
int first_digits_showing(float a, float b) {
    for (int d = 0; d <= 9; ++d) {
        if (shows_at(a, b, d))
            return d;
    }
    return -1; // not within 9 decimals
}

} // namespace

int main(int argc, char** argv) {
    g_wrong_log10_bit = omnidir::sweep::take_option(argc, argv, "--wrong-log10-bit");
    std::uint64_t expected[3] = {k_expected_aiming_changes, k_expected_beamwidth_changes,
                                 k_expected_pair_changes};
    bool expecting = false;
    if (argc > 4 && std::strcmp(argv[1], "--expect") == 0) {
        for (int i = 0; i < 3; ++i)
            if (!omnidir::sweep::parse_number(argv[2 + i], omnidir::sweep::k_last_pattern,
                                              expected[i]))
                return 2;
        expecting = true;
        argv[4] = argv[0];
        argv += 4;
        argc -= 4;
    }
    omnidir::sweep::pattern_range r;
    if (!omnidir::sweep::parse_range(argc, argv, r))
        return 2;
    sweep_state s;
    const double t1 = omnidir::sweep::run_sweep(
        r, [&s](std::uint64_t begin, std::uint64_t stop) { terms_chunk(s, begin, stop); });
    std::sort(s.aiming.begin(), s.aiming.end(),
              [](const changed_aiming& a, const changed_aiming& b) { return a.theta < b.theta; });
    std::sort(
        s.beamwidth.begin(), s.beamwidth.end(),
        [](const changed_beamwidth& a, const changed_beamwidth& b) { return a.beamw < b.beamw; });
    std::printf("patterns 0x%08llX..0x%08llX, %llu threads%s\n",
                static_cast<unsigned long long>(r.first), static_cast<unsigned long long>(r.last),
                static_cast<unsigned long long>(r.threads),
                g_wrong_log10_bit ? ", the last bit of each logarithm flipped" : "");
    std::printf("terms: %llu aiming (%zu changed, %llu changed between value and math error), "
                "%llu beamwidth (%zu changed), %.1f s\n",
                static_cast<unsigned long long>(s.aiming_checked.load()), s.aiming.size(),
                static_cast<unsigned long long>(s.aiming_error_changes),
                static_cast<unsigned long long>(s.beamwidth_checked.load()), s.beamwidth.size(),
                t1);

    // 3 and 4 pair every changed term with every beamwidth or every distinct aiming term.
    double t3 = 0.0;
    if (!s.aiming.empty()) {
        const omnidir::sweep::pattern_range& all = r; // the pairs of the range's own patterns
        t3 = omnidir::sweep::run_sweep(
            all, [&s](std::uint64_t b, std::uint64_t e) { changed_aiming_chunk(s, b, e); });
    }
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (std::uint64_t i = 0; i < r.threads; ++i) {
        pool.emplace_back([&] {
            std::vector<changed_pair> found;
            for (std::size_t k; (k = next.fetch_add(1)) < s.beamwidth.size();)
                search_aiming_terms(s, s.beamwidth[k], found);
            std::lock_guard<std::mutex> g(s.lock);
            s.pairs.insert(s.pairs.end(), found.begin(), found.end());
        });
    }
    for (auto& t : pool)
        t.join();
    const double t4 =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // On a sample (2^20 patterns or fewer), the search against trying every distinct aiming term:
    // for each
    // changed beamwidth term, and for every 16384th beamwidth term of the range moved by one unit
    // either way and by 2^20 and 2^24 units (which makes changed pairs in every binade to be
    // found).
    const bool whole = r.first == 0 && r.last == omnidir::sweep::k_last_pattern;
    std::uint64_t search_misses = 0;
    std::uint64_t validated_pairs = 0;
    if (r.last - r.first < k_validated_range) {
        std::vector<changed_beamwidth> trials = s.beamwidth;
        for (std::uint64_t b = r.first; b <= r.last; b += 16384) {
            if (const std::optional<double> q =
                    beamwidth_log_argument(static_cast<std::uint32_t>(b))) {
                const double t = new_beamwidth_term(*q);
                const double unit = std::nextafter(t, INFINITY) - t;
                for (double move : {unit, -unit, 0x1p20 * unit, -0x1p24 * unit})
                    trials.push_back({static_cast<std::uint32_t>(b), t, t + move});
            }
        }
        for (const changed_beamwidth& c : trials) {
            std::uint64_t brute = 0;
            s.terms.each(0, 0x7F800000u, [&](std::uint32_t t_bits) {
                const float t = std::bit_cast<float>(t_bits);
                brute += !same(estimate(c.old_term, t), estimate(c.new_term, t));
            });
            std::vector<changed_pair> found;
            search_aiming_terms(s, c, found);
            search_misses += brute != found.size();
            validated_pairs += brute;
        }
        std::printf("the search against every distinct aiming term, for %zu beamwidth terms and "
                    "%llu changed pairs: %llu differ\n",
                    trials.size(), static_cast<unsigned long long>(validated_pairs),
                    static_cast<unsigned long long>(search_misses));
    }

    // A Theta for each aiming term of a found pair (the first one, by pattern).
    std::map<std::uint32_t, std::uint32_t> theta_of;
    for (const changed_pair& p : s.pairs)
        if (p.theta == 0)
            theta_of[std::bit_cast<std::uint32_t>(p.aiming)] = 0;
    double t5 = 0.0;
    if (!theta_of.empty() && theta_of.size() < 100000) {
        std::mutex m;
        const omnidir::sweep::pattern_range& all = r; // the pairs of the range's own patterns
        t5 = omnidir::sweep::run_sweep(all, [&](std::uint64_t b, std::uint64_t e) {
            for (std::uint64_t p = b; p < e; ++p) {
                const std::optional<double> a = sine_argument(static_cast<std::uint32_t>(p));
                if (!a)
                    continue;
                const std::optional<float> t = new_aiming_term(*a);
                if (!t)
                    continue;
                const auto it = theta_of.find(std::bit_cast<std::uint32_t>(*t));
                if (it == theta_of.end())
                    continue;
                std::lock_guard<std::mutex> g(m);
                if (it->second == 0 || p < it->second)
                    it->second = static_cast<std::uint32_t>(p);
            }
        });
    }
    std::sort(s.pairs.begin(), s.pairs.end(), [](const changed_pair& a, const changed_pair& b) {
        return a.beamw != b.beamw ? a.beamw < b.beamw
                                  : std::bit_cast<std::uint32_t>(a.aiming) <
                                        std::bit_cast<std::uint32_t>(b.aiming);
    });
    std::uint64_t showing[10] = {}; // the pairs whose change shows at each number of decimals
    for (changed_pair& p : s.pairs) {
        if (p.theta == 0)
            p.theta = theta_of[std::bit_cast<std::uint32_t>(p.aiming)];
        for (int d = 0; d <= 9; ++d)
            if (shows_at(p.old_estimate, p.new_estimate, d))
                ++showing[d];
    }
    for (const changed_aiming& c : s.aiming)
        std::printf("aiming term changed: Theta 0x%08X (%.9g): %.9g -> %.9g\n", c.theta,
                    static_cast<double>(std::bit_cast<float>(c.theta)),
                    static_cast<double>(c.old_term), static_cast<double>(c.new_term));
    for (const changed_beamwidth& c : s.beamwidth)
        std::printf("beamwidth term changed: BEAMW 0x%08X (%.9g): %a -> %a\n", c.beamw,
                    static_cast<double>(std::bit_cast<float>(c.beamw)), c.old_term, c.new_term);
    for (const changed_pair& p : s.pairs)
        std::printf("pair changed: BEAMW 0x%08X (%.9f), Theta 0x%08X (%.9f), aiming term %a: "
                    "%.9f -> %.9f, shows from %d decimals\n",
                    p.beamw, static_cast<double>(std::bit_cast<float>(p.beamw)), p.theta,
                    static_cast<double>(std::bit_cast<float>(p.theta)),
                    static_cast<double>(p.aiming), static_cast<double>(p.old_estimate),
                    static_cast<double>(p.new_estimate),
                    first_digits_showing(p.old_estimate, p.new_estimate));
    std::printf("%zu pairs changed; showing at --digits", s.pairs.size());
    for (int d = 0; d <= 9; ++d)
        std::printf(" %d: %llu%s", d, static_cast<unsigned long long>(showing[d]),
                    d < 9 ? "," : "\n");
    std::printf("times: terms %.1f s, changed aiming terms with every beamwidth %.1f s, changed "
                "beamwidth terms with every aiming term %.1f s, Thetas of the pairs %.1f s\n",
                t1, t3, t4, t5);
    bool ok = showing[2] == 0 && s.aiming_error_changes == 0 && search_misses == 0;
    if ((whole && k_full_run_recorded) || expecting)
        ok = ok && s.aiming.size() == expected[0] && s.beamwidth.size() == expected[1] &&
             s.pairs.size() == expected[2];
    if (!ok)
        std::printf("FAILED: a change at 2 decimals, or counts other than the expected %llu aiming "
                    "terms, %llu beamwidth terms, %llu pairs\n",
                    static_cast<unsigned long long>(expected[0]),
                    static_cast<unsigned long long>(expected[1]),
                    static_cast<unsigned long long>(expected[2]));
    return ok ? 0 : 1;
}
