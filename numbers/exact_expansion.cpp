// The exact decimal expansion of a float, in wide integers.
#include "numbers/exact_expansion.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "numbers/single_format.h"
#include "numbers/wide_integer.h"

namespace omnidir::digit_layer {

exact_expansion expand_exactly(std::uint32_t magnitude_bits) {
    const binary_value v = decompose(magnitude_bits);
    wide_integer n{v.units};
    if (v.exponent >= 0) {
        n.shift_left(v.exponent);
    } else {
        // units * 2^-k = units * 5^k / 10^k: the digits of the numerator are those of |v|.
        n.multiply_power_of_five(-v.exponent);
    }
    exact_expansion e{};
    // Groups of nine digits come out least significant first; the array holds the leading
    // zeros of the last group too.
    std::array<char, k_max_exact_digits + k_decimal_group_digits> reversed{};
    int length = 0;
    while (!n.is_zero() && length + k_decimal_group_digits <= static_cast<int>(reversed.size())) {
        std::uint32_t group = n.divide(k_decimal_group);
        for (int i = 0; i < k_decimal_group_digits; ++i) {
            reversed[length++] = static_cast<char>('0' + group % 10);
            group /= 10;
        }
    }
    while (length > 0 && reversed[length - 1] == '0') {
        --length;
    }
    int low = 0;
    while (low < length && reversed[low] == '0') {
        ++low;
    }
    e.count = std::min(length - low, k_max_exact_digits);
    for (int i = 0; i < e.count; ++i) {
        e.digits[i] = reversed[length - 1 - i];
    }
    return e;
}

rounded_digits round_expansion(exact_expansion& e, int n) {
    if (n >= e.count) {
        return {e.count, false, false};
    }
    bool up = false;
    const char first_dropped = e.digits[n];
    if (first_dropped > '5') {
        up = true;
    } else if (first_dropped == '5') {
        // e.count > n + 1 means a non-zero digit follows: trailing zeros were removed.
        up = e.count > n + 1 || (n > 0 && ((e.digits[n - 1] - '0') & 1) != 0);
    }
    if (!up) {
        return {n, false, n == 0};
    }
    int i = n - 1;
    while (i >= 0 && e.digits[i] == '9') {
        e.digits[i--] = '0';
    }
    if (i < 0) {
        e.digits[0] = '1';
        return {1, true, false};
    }
    ++e.digits[i];
    return {n, false, false};
}

} // namespace omnidir::digit_layer
