// 128-bit integers held as two 64-bit words, for compilers that have no 128-bit integer type (the
// 32-bit targets): unsigned, and signed in two's complement, with the operators of the built-in
// types that the estimate's arithmetic takes. Every operation gives the built-in type's bits: a
// sum, a difference, a product and a shift to the left wrap modulo 2^128; a shift to the right of
// a signed value copies its sign; a conversion to a narrower integer keeps the low bits. As with
// the built-in types, a shift by 128 or more and a division by zero are not allowed.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace omnidir::extended {

// Builds 128-bit arithmetic from 64-bit words whose unsigned wraparound supplies the carries and
// borrows. Products start from a full 64 by 64 bit multiplication, and quotients and remainders
// share one private long division. The signed class stores its value as an unsigned one and hands
// it sums, differences, products and left shifts, since these give the same bits under either
// reading. It works out for itself only what depends on the sign: ordering and the shift to the
// right. Compound assignments go through the binary operators, and everything is constexpr, so it
// also works in constant expressions.
struct word_product {
    std::uint64_t high;
    std::uint64_t low;
};

// The full product of two words, from the four products of their 32-bit halves.
constexpr word_product multiply_words(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t k_half = 0xFFFFFFFFu;
    const std::uint64_t a0 = a & k_half;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & k_half;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    // Collects all that lands on bits 32 to 63 of the product, so its own upper half is the carry
    // into the high word. With both factors 2^64 - 1, middle is 0xFFFFFFFE + 1 + 1 = 2^32: it
    // passes 1 upward, and the result is high 2^64 - 2, low 1.
    const std::uint64_t middle = (p00 >> 32) + (p01 & k_half) + (p10 & k_half); // below 3 2^32
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & k_half)};
}

// The value is high_ * 2^64 + low_. Both words are unsigned, so overflow in either wraps by the
// language's rules and is never undefined.
class two_word_unsigned {
  public:
    constexpr two_word_unsigned() = default;
    // From any integer, as the built-in conversion: a negative one is sign-extended.
    template <std::integral T>
    constexpr two_word_unsigned(T v) // NOLINT(google-explicit-constructor): as the built-in type
        : high_(0), low_(static_cast<std::uint64_t>(v)) {
        // The cast to 64 bits has already extended the sign through the low word; the high word
        // has to follow it. So -2 becomes a high word of all ones and a low word of 2^64 - 2,
        // which is 2^128 - 2.
        if constexpr (std::is_signed_v<T>) {
            if (v < 0)
                high_ = ~std::uint64_t{0};
        }
    }

    // Takes the high word first. A static function rather than a constructor, so a pair of words
    // is not mistaken for a conversion from an integer.
    static constexpr two_word_unsigned from_words(std::uint64_t high, std::uint64_t low) {
        two_word_unsigned r;
        r.high_ = high;
        r.low_ = low;
        return r;
    }

    constexpr std::uint64_t high() const { return high_; }
    constexpr std::uint64_t low() const { return low_; }

    // To a narrower integer: the low bits.
    template <std::integral T>
    constexpr explicit operator T() const {
        // Truth depends on both words: 2^64 has a zero low word, and the narrowing cast below
        // would turn it into false.
        if constexpr (std::is_same_v<T, bool>)
            return (high_ | low_) != 0;
        else
            return static_cast<T>(low_);
    }

    // Has to be declared as well, because an operator<=> that is not defaulted does not bring an
    // operator== with it.
    friend constexpr bool operator==(const two_word_unsigned&, const two_word_unsigned&) = default;
    friend constexpr std::strong_ordering operator<=>(const two_word_unsigned& a,
                                                      const two_word_unsigned& b) {
        if (a.high_ != b.high_)
            return a.high_ <=> b.high_;
        return a.low_ <=> b.low_;
    }

    friend constexpr two_word_unsigned operator+(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        const std::uint64_t low = a.low_ + b.low_;
        // A wrapped low sum is smaller than either operand, which is how the carry shows: (2^64 -
        // 1) + 1 gives low 0, below a.low_, so 1 goes into the high word.
        return from_words(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
    }
    friend constexpr two_word_unsigned operator-(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        // The low words borrow exactly when a.low_ is the smaller. For 2^64 - 1 the low difference
        // wraps to all ones and the high word becomes 1 - 0 - 1 = 0.
        return from_words(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
    }
    friend constexpr two_word_unsigned operator*(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        const word_product p = multiply_words(a.low_, b.low_);
        // The cross products start at bit 64, so only their low words count, and a.high_ * b.high_
        // starts at bit 128 and drops out altogether.
        return from_words(p.high + a.low_ * b.high_ + a.high_ * b.low_, p.low);
    }
    friend constexpr two_word_unsigned operator/(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        two_word_unsigned remainder;
        return divide(a, b, remainder);
    }
    friend constexpr two_word_unsigned operator%(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        two_word_unsigned remainder;
        divide(a, b, remainder);
        return remainder;
    }
    friend constexpr two_word_unsigned operator&(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        return from_words(a.high_ & b.high_, a.low_ & b.low_);
    }
    friend constexpr two_word_unsigned operator|(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        return from_words(a.high_ | b.high_, a.low_ | b.low_);
    }
    friend constexpr two_word_unsigned operator^(const two_word_unsigned& a,
                                                 const two_word_unsigned& b) {
        return from_words(a.high_ ^ b.high_, a.low_ ^ b.low_);
    }
    constexpr two_word_unsigned operator~() const { return from_words(~high_, ~low_); }
    constexpr two_word_unsigned operator-() const { return two_word_unsigned{} - *this; }
    constexpr two_word_unsigned operator+() const { return *this; }

    template <std::integral S>
    friend constexpr two_word_unsigned operator<<(const two_word_unsigned& a, S count) {
        const int n = static_cast<int>(count);
        // Without this return, the last line would shift a word by 64 - 0 = 64 places, which is
        // undefined for a 64-bit word.
        if (n == 0)
            return a;
        // From 64 on the low word moves wholly into the high one; this branch also keeps each word
        // shift below 64.
        if (n >= 64)
            return from_words(a.low_ << (n - 64), 0);
        return from_words((a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n);
    }
    template <std::integral S>
    friend constexpr two_word_unsigned operator>>(const two_word_unsigned& a, S count) {
        const int n = static_cast<int>(count);
        if (n == 0)
            return a;
        if (n >= 64)
            return from_words(0, a.high_ >> (n - 64));
        return from_words(a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n)));
    }

    constexpr two_word_unsigned& operator+=(const two_word_unsigned& b) {
        return *this = *this + b;
    }
    constexpr two_word_unsigned& operator-=(const two_word_unsigned& b) {
        return *this = *this - b;
    }
    constexpr two_word_unsigned& operator*=(const two_word_unsigned& b) {
        return *this = *this * b;
    }
    constexpr two_word_unsigned& operator/=(const two_word_unsigned& b) {
        return *this = *this / b;
    }
    constexpr two_word_unsigned& operator%=(const two_word_unsigned& b) {
        return *this = *this % b;
    }
    constexpr two_word_unsigned& operator&=(const two_word_unsigned& b) {
        return *this = *this & b;
    }
    constexpr two_word_unsigned& operator|=(const two_word_unsigned& b) {
        return *this = *this | b;
    }
    constexpr two_word_unsigned& operator^=(const two_word_unsigned& b) {
        return *this = *this ^ b;
    }
    template <std::integral S>
    constexpr two_word_unsigned& operator<<=(S count) {
        return *this = *this << count;
    }
    template <std::integral S>
    constexpr two_word_unsigned& operator>>=(S count) {
        return *this = *this >> count;
    }
    // The int 1 converts implicitly through the integer constructor, so the carry or borrow
    // crosses the words as in any other sum.
    constexpr two_word_unsigned& operator++() { return *this = *this + 1; }
    constexpr two_word_unsigned& operator--() { return *this = *this - 1; }

  private:
    static constexpr int leading_zeros(const two_word_unsigned& v) {
        if (v.high_ != 0)
            return count_leading_zeros(v.high_);
        return 64 + count_leading_zeros(v.low_);
    }
    // Returns 64 for a zero word, where the probe bit is shifted out and ends the loop;
    // leading_zeros therefore gives 128 for zero.
    static constexpr int count_leading_zeros(std::uint64_t w) {
        int n = 0;
        for (std::uint64_t bit = std::uint64_t{1} << 63; bit != 0 && (w & bit) == 0; bit >>= 1)
            ++n;
        return n;
    }

    // Long division, a bit at a time from the divisor's top bit aligned with the dividend's;
    // one word by one word when both fit.
    static constexpr two_word_unsigned
    divide(const two_word_unsigned& a, const two_word_unsigned& b, two_word_unsigned& remainder) {
        // A zero divisor must not reach the word operators / and %, hence the test on b.low_.
        if (b.high_ == 0 && a.high_ == 0 && b.low_ != 0) {
            remainder = from_words(0, a.low_ % b.low_);
            return from_words(0, a.low_ / b.low_);
        }
        two_word_unsigned quotient;
        // The remainder is written while a and b are still needed, so it must be a separate object
        // from both; the two callers pass a fresh local.
        remainder = a;
        // Past this point b is non-zero and a >= b, so the shift below lies between 0 and 127. A
        // dividend below the divisor leaves with quotient 0 and itself as remainder.
        if (b == two_word_unsigned{} || a < b)
            return quotient;
        const int shift = leading_zeros(b) - leading_zeros(a);
        two_word_unsigned d = b << shift;
        // At the top of each pass d is b << i, the remainder is below 2d, and a equals quotient *
        // b + remainder, so one subtraction per bit is enough. For 2^64 / 3 the shift is 126 - 63
        // = 63; bit 63 fails, bit 62 is set and leaves 2^62, and the loop ends with remainder 1.
        for (int i = shift; i >= 0; --i) {
            if (remainder >= d) {
                remainder -= d;
                quotient |= two_word_unsigned{1} << i;
            }
            d >>= 1;
        }
        return quotient;
    }

    // The zero initialisers matter: divide's quotient and the unary minus start from a
    // default-constructed value.
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

// A two's complement reading of the same 128 bits. Conversions to and from the unsigned class are
// explicit and leave the bits as they are, so 2^128 - 1 becomes -1.
class two_word_signed {
  public:
    constexpr two_word_signed() = default;
    template <std::integral T>
    constexpr two_word_signed(T v) : bits_(v) {} // NOLINT(google-explicit-constructor)
    constexpr explicit two_word_signed(const two_word_unsigned& bits) : bits_(bits) {}

    constexpr explicit operator two_word_unsigned() const { return bits_; }
    template <std::integral T>
    constexpr explicit operator T() const {
        return static_cast<T>(bits_);
    }

    constexpr bool negative() const { return (bits_.high() >> 63) != 0; }

    friend constexpr bool operator==(const two_word_signed&, const two_word_signed&) = default;
    friend constexpr std::strong_ordering operator<=>(const two_word_signed& a,
                                                      const two_word_signed& b) {
        // Only the high word carries the sign, so it is compared as signed and the low words as
        // unsigned. For -1 and -2 the high words tie, and low 2^64 - 1 against 2^64 - 2 puts -1
        // above.
        const auto ah = static_cast<std::int64_t>(a.bits_.high());
        const auto bh = static_cast<std::int64_t>(b.bits_.high());
        if (ah != bh)
            return ah <=> bh;
        return a.bits_.low() <=> b.bits_.low();
    }

    friend constexpr two_word_signed operator+(const two_word_signed& a, const two_word_signed& b) {
        return two_word_signed{a.bits_ + b.bits_};
    }
    friend constexpr two_word_signed operator-(const two_word_signed& a, const two_word_signed& b) {
        return two_word_signed{a.bits_ - b.bits_};
    }
    friend constexpr two_word_signed operator*(const two_word_signed& a, const two_word_signed& b) {
        return two_word_signed{a.bits_ * b.bits_};
    }
    // Wraps for the lowest value: -2^127 has no positive counterpart and negates to itself.
    constexpr two_word_signed operator-() const { return two_word_signed{-bits_}; }
    constexpr two_word_signed operator+() const { return *this; }

    template <std::integral S>
    friend constexpr two_word_signed operator<<(const two_word_signed& a, S count) {
        return two_word_signed{a.bits_ << count};
    }
    // Copies the sign into the vacated bits.
    template <std::integral S>
    friend constexpr two_word_signed operator>>(const two_word_signed& a, S count) {
        const int n = static_cast<int>(count);
        if (n == 0)
            return a;
        const auto high = static_cast<std::int64_t>(a.bits_.high());
        // The fill replaces the whole high word once the shift reaches 64. For -2^64 >> 64 the
        // high word -1 moves down into the low word and the fill makes the new high word all ones,
        // giving -1.
        const std::uint64_t fill = high < 0 ? ~std::uint64_t{0} : 0;
        if (n >= 64)
            return two_word_signed{
                two_word_unsigned::from_words(fill, static_cast<std::uint64_t>(high >> (n - 64)))};
        // The high word shifts as a signed number to keep the sign, while the bits it passes down
        // are taken from its unsigned form. The early return for 0 keeps 64 - n below 64 here.
        return two_word_signed{
            two_word_unsigned::from_words(static_cast<std::uint64_t>(high >> n),
                                          (a.bits_.low() >> n) | (a.bits_.high() << (64 - n)))};
    }

    constexpr two_word_signed& operator+=(const two_word_signed& b) { return *this = *this + b; }
    constexpr two_word_signed& operator-=(const two_word_signed& b) { return *this = *this - b; }
    constexpr two_word_signed& operator*=(const two_word_signed& b) { return *this = *this * b; }
    template <std::integral S>
    constexpr two_word_signed& operator<<=(S count) {
        return *this = *this << count;
    }
    template <std::integral S>
    constexpr two_word_signed& operator>>=(S count) {
        return *this = *this >> count;
    }

  private:
    two_word_unsigned bits_;
};

} // namespace omnidir::extended
