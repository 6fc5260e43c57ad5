// Exact arithmetic for what doubles cannot decide: an unsigned integer of fixed width on the
// stack, and the exact comparison of a float with a power of ten. Usable at compile time.
#pragma once

#include "numbers/single_format.h"
#include <array>
#include <cstdint>

namespace omnidir::digit_layer {

inline constexpr int k_decimal_group_digits = 9;
inline constexpr std::uint32_t k_decimal_group = 1'000'000'000u;
inline constexpr int k_max_power_of_five_word = 13; // 5^13 is the largest power of five in 32 bits

constexpr std::uint32_t small_power(std::uint32_t base, int exponent) {
    std::uint32_t p = 1;
    for (int i = 0; i < exponent; ++i) {
        p *= base;
    }
    return p;
}

// An unsigned integer of fixed width on the stack. The widest value it meets is a float's
// units scaled by 5^149 (the exact decimal expansion of a subnormal), below 2^370; comparisons
// of floats with powers of ten stay below 2^280.
class wide_integer {
  public:
    static constexpr int k_words = 12;

    constexpr explicit wide_integer(std::uint32_t value) : words_{}, used_(value != 0 ? 1 : 0) {
        words_[0] = value;
    }

    constexpr bool is_zero() const { return used_ == 0; }

    constexpr void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
            words_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0 && used_ < k_words) {
            words_[used_++] = static_cast<std::uint32_t>(carry);
        }
        trim();
    }

    constexpr void multiply_power_of_ten(int exponent) {
        for (; exponent >= k_decimal_group_digits; exponent -= k_decimal_group_digits) {
            multiply(k_decimal_group);
        }
        multiply(small_power(10, exponent));
    }

    constexpr void multiply_power_of_five(int exponent) {
        for (; exponent >= k_max_power_of_five_word; exponent -= k_max_power_of_five_word) {
            multiply(small_power(5, k_max_power_of_five_word));
        }
        multiply(small_power(5, exponent));
    }

    constexpr void shift_left(int bits) {
        if (used_ == 0 || bits <= 0) {
            return;
        }
        const int word_shift = bits / 32;
        const int bit_shift = bits % 32;
        for (int i = k_words - 1; i >= 0; --i) {
            const int source = i - word_shift;
            std::uint32_t high = source >= 0 ? words_[source] : 0;
            std::uint32_t low = source >= 1 ? words_[source - 1] : 0;
            words_[i] = bit_shift == 0 ? high : (high << bit_shift) | (low >> (32 - bit_shift));
        }
        used_ = k_words;
        trim();
    }

    // Divides in place and returns the remainder.
    constexpr std::uint32_t divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (int i = used_ - 1; i >= 0; --i) {
            const std::uint64_t current = (remainder << 32) | words_[i];
            words_[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    friend constexpr bool operator<(const wide_integer& a, const wide_integer& b) {
        if (a.used_ != b.used_) {
            return a.used_ < b.used_;
        }
        for (int i = a.used_ - 1; i >= 0; --i) {
            if (a.words_[i] != b.words_[i]) {
                return a.words_[i] < b.words_[i];
            }
        }
        return false;
    }

  private:
    constexpr void trim() {
        while (used_ > 0 && words_[used_ - 1] == 0) {
            --used_;
        }
    }

    std::array<std::uint32_t, k_words> words_;
    int used_;
};

// Whether the finite non-zero float with these magnitude bits is at least 10^k, decided exactly.
constexpr bool at_least_power_of_ten(std::uint32_t magnitude_bits, int k) {
    const binary_value v = decompose(magnitude_bits);
    wide_integer value{v.units};
    wide_integer power{1};
    if (v.exponent >= 0) {
        value.shift_left(v.exponent);
    } else {
        power.shift_left(-v.exponent);
    }
    if (k >= 0) {
        power.multiply_power_of_ten(k);
    } else {
        value.multiply_power_of_ten(-k);
    }
    return !(value < power);
}

} // namespace omnidir::digit_layer
