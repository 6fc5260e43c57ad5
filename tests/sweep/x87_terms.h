// The estimate's two terms as version 1.0.0 computed them on x86-64, kept for the sweep that
// compares the portable estimate with them: the library's long double sine (its fast path gave the
// same bits), the x87 logarithm, and the exact roundings to double built on long double.
// x86-64 only: it needs the x87 extended long double.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace omnidir::x87 {

static_assert(std::numeric_limits<long double>::digits == 64, "an x87 extended long double");

constexpr long double k_reduction_limit = 0x1p63L;
constexpr long double k_pi_times_2_62 = 0xc.90fdaa22168c235p+60L;

inline double round_to_double(long double hi, long double lo) {
    const double d = static_cast<double>(hi);
    if (lo == 0.0L || !std::isfinite(hi))
        return d;
    const long double back = d;
    if (back == hi)
        return d;
    const double toward = std::nextafter(d, hi > back ? INFINITY : -INFINITY);
    const long double midpoint = (back + static_cast<long double>(toward)) / 2.0L;
    if (hi != midpoint)
        return d;
    const bool beyond = (lo > 0.0L) == (toward > d);
    return beyond ? toward : d;
}

inline bool halfway_between_doubles(long double hi) {
    if (!(std::fabs(hi) >= 0x1p-1022L && std::fabs(hi) <= 0x1p1023L))
        return true;
    std::uint64_t significand = 0;
    std::memcpy(&significand, &hi, sizeof significand);
    constexpr std::uint64_t k_below_double = (1u << 11) - 1;
    constexpr std::uint64_t k_halfway = 1u << 10;
    return (significand & k_below_double) == k_halfway;
}

inline double times_ten(long double x) {
    const long double ten = 10.0L;
    const long double p = ten * x;
    if (!halfway_between_doubles(p))
        return static_cast<double>(p);
    return round_to_double(p, std::fmal(ten, x, -p));
}

inline double reciprocal(long double s) {
    const long double one = 1.0L;
    const long double q = one / s;
    if (!halfway_between_doubles(q))
        return static_cast<double>(q);
    return round_to_double(q, std::fmal(-q, s, one) / s);
}

// The aiming term, or nothing where the sine or the logarithm fails.
inline std::optional<float> aiming_term(double a) {
    long double radians = a;
    if (!std::isfinite(radians))
        return std::nullopt;
    if (std::fabs(radians) >= k_reduction_limit)
        radians = std::fmod(radians, k_pi_times_2_62);
    const double r = reciprocal(std::sin(radians));
    if (std::isnan(r) || r <= 0.0)
        return std::nullopt;
    return static_cast<float>(times_ten(std::log10(static_cast<long double>(r))));
}

// The beamwidth term for the logarithm's argument q > 0.
inline double beamwidth_term(double q) {
    return times_ten(std::log10(static_cast<long double>(q)));
}

} // namespace omnidir::x87
