// The estimate's 64-bit values, the results of its sine and logarithm: a sign, an exponent and a
// 64-bit significand, and the exact steps that take them back to double precision (the
// reciprocal and the product with ten, each rounded once to nearest, ties to even).
#pragma once

#include <cstdint>

namespace omnidir {

// significand * 2^(exponent - 64), the significand's top bit set; zero has a zero significand.
// Only the logarithm's result at plus infinity and the sine's non-finite arguments are not finite.
struct extended_real {
    enum class kind : std::uint8_t { finite, infinite, not_a_number };
    kind what = kind::finite;
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;

    bool is_zero() const { return what == kind::finite && significand == 0; }
    friend bool operator==(const extended_real&, const extended_real&) = default;
};

// The double exactly.
extended_real to_extended(double x);

// The value rounded once to double precision, to nearest (ties to even). Exact when it is a
// double; the estimate's values all lie in the double's normal range or are zero.
double to_double(const extended_real& x);

// 1 / x, and 10 * x, each rounded once to double precision. 1 / (+-0) is +-infinity.
double reciprocal_to_double(const extended_real& x);
double ten_times_to_double(const extended_real& x);

} // namespace omnidir
