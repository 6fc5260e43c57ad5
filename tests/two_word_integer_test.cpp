// The two-word 128-bit integers against the compiler's own, operation by operation: the edges
// where a carry, a borrow, a sign or a shift crosses between the words, and a sweep of random
// operands of every length. (On a target without the compiler's type there is nothing to hold
// them against here: there the estimate's terms are compared with another machine's.)
#include "numbers/two_word_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#if defined(__SIZEOF_INT128__)

namespace {

using omnidir::extended::multiply_words;
using omnidir::extended::two_word_signed;
using omnidir::extended::two_word_unsigned;

__extension__ typedef unsigned __int128 native_unsigned;
__extension__ typedef __int128 native_signed;

constexpr std::uint64_t k_ones = ~std::uint64_t{0};

two_word_unsigned two_words(native_unsigned v) {
    return two_word_unsigned::from_words(static_cast<std::uint64_t>(v >> 64),
                                         static_cast<std::uint64_t>(v));
}

native_unsigned native(two_word_unsigned v) {
    return (static_cast<native_unsigned>(v.high()) << 64) | v.low();
}

native_unsigned native(two_word_signed v) {
    return native(static_cast<two_word_unsigned>(v));
}

std::string hex(native_unsigned v) {
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(v >> 64),
                  static_cast<unsigned long long>(v));
    return text;
}

// The values where the words meet: zero and one, each word's top bit and all its ones, the
// 128-bit and signed extremes, and their neighbours.
std::vector<native_unsigned> edge_values() {
    std::vector<native_unsigned> edges;
    const native_unsigned one = 1;
    for (const native_unsigned base :
         {native_unsigned{0}, one << 32, one << 63, one << 64, one << 96, one << 127,
          static_cast<native_unsigned>(k_ones), static_cast<native_unsigned>(k_ones) << 64}) {
        for (int delta = -2; delta <= 2; ++delta)
            edges.push_back(base + static_cast<native_unsigned>(static_cast<native_signed>(delta)));
    }
    edges.push_back(static_cast<native_unsigned>(0x0123456789ABCDEFull) << 64 |
                    0xFEDCBA9876543210ull);
    return edges;
}

// Random operands of every bit length, so that short and long ones meet in each operation.
std::vector<native_unsigned> random_values(int count) {
    std::mt19937_64 random(20270104);
    std::vector<native_unsigned> values;
    for (int i = 0; i < count; ++i) {
        native_unsigned v = (static_cast<native_unsigned>(random()) << 64) | random();
        const int length = static_cast<int>(random() % 129);
        v = length == 0 ? 0 : v >> (128 - length);
        if (random() % 4 == 0)
            v = ~v; // long runs of ones from the top, the negative numbers of the signed type
        values.push_back(v);
    }
    return values;
}

struct operand_pairs {
    std::vector<native_unsigned> a;
    std::vector<native_unsigned> b;
};

// Every pair of edges, then random pairs, and random values against the edges.
operand_pairs all_pairs() {
    operand_pairs pairs;
    const std::vector<native_unsigned> edges = edge_values();
    for (const native_unsigned x : edges) {
        for (const native_unsigned y : edges) {
            pairs.a.push_back(x);
            pairs.b.push_back(y);
        }
    }
    const std::vector<native_unsigned> r = random_values(200'000);
    for (std::size_t i = 0; i + 1 < r.size(); i += 2) {
        pairs.a.push_back(r[i]);
        pairs.b.push_back(r[i + 1]);
        const native_unsigned edge = edges[i % edges.size()];
        pairs.a.push_back(r[i]);
        pairs.b.push_back(edge);
        pairs.a.push_back(edge);
        pairs.b.push_back(r[i + 1]);
    }
    return pairs;
}

const operand_pairs& pairs() {
    static const operand_pairs p = all_pairs();
    return p;
}

// Runs one operation over every pair and reports the first few that differ.
template <typename Native, typename TwoWords>
void expect_same_bits(const char* name, Native native_op, TwoWords two_word_op) {
    const operand_pairs& p = pairs();
    int failures = 0;
    for (std::size_t i = 0; i < p.a.size() && failures < 5; ++i) {
        const native_unsigned expected = native_op(p.a[i], p.b[i]);
        const native_unsigned got = two_word_op(two_words(p.a[i]), two_words(p.b[i]));
        if (expected != got) {
            ++failures;
            ADD_FAILURE() << name << " of " << hex(p.a[i]) << " and " << hex(p.b[i]) << ": "
                          << hex(got) << ", not " << hex(expected);
        }
    }
}

native_signed as_signed(native_unsigned v) {
    return static_cast<native_signed>(v);
}
two_word_signed as_signed(two_word_unsigned v) {
    return static_cast<two_word_signed>(v);
}

int shift_count(native_unsigned b) {
    return static_cast<int>(b % 128);
}

TEST(two_word_integer, unsigned_arithmetic_gives_the_same_bits) {
    using N = native_unsigned;
    using T = two_word_unsigned;
    expect_same_bits(
        "sum", [](N a, N b) { return a + b; }, [](T a, T b) { return native(a + b); });
    expect_same_bits(
        "difference", [](N a, N b) { return a - b; }, [](T a, T b) { return native(a - b); });
    expect_same_bits(
        "product", [](N a, N b) { return a * b; }, [](T a, T b) { return native(a * b); });
    expect_same_bits(
        "quotient", [](N a, N b) { return b == 0 ? N{0} : a / b; },
        [](T a, T b) { return b == 0 ? N{0} : native(a / b); });
    expect_same_bits(
        "remainder", [](N a, N b) { return b == 0 ? N{0} : a % b; },
        [](T a, T b) { return b == 0 ? N{0} : native(a % b); });
    expect_same_bits(
        "negation", [](N a, N) { return -a; }, [](T a, T) { return native(-a); });
    expect_same_bits(
        "complement", [](N a, N) { return ~a; }, [](T a, T) { return native(~a); });
}

TEST(two_word_integer, unsigned_bits_and_shifts_give_the_same_bits) {
    using N = native_unsigned;
    using T = two_word_unsigned;
    expect_same_bits(
        "and", [](N a, N b) { return a & b; }, [](T a, T b) { return native(a & b); });
    expect_same_bits(
        "or", [](N a, N b) { return a | b; }, [](T a, T b) { return native(a | b); });
    expect_same_bits(
        "xor", [](N a, N b) { return a ^ b; }, [](T a, T b) { return native(a ^ b); });
    expect_same_bits(
        "left shift", [](N a, N b) { return a << shift_count(b); },
        [](T a, T b) { return native(a << shift_count(native(b))); });
    expect_same_bits(
        "right shift", [](N a, N b) { return a >> shift_count(b); },
        [](T a, T b) { return native(a >> shift_count(native(b))); });
    expect_same_bits(
        "compound",
        [](N a, N b) {
            N r = a;
            r += b;
            r <<= shift_count(b) / 2;
            r -= a;
            r >>= shift_count(a) / 3;
            r *= b | 1;
            r |= a & 0xFF;
            return r;
        },
        [](T a, T b) {
            T r = a;
            r += b;
            r <<= shift_count(native(b)) / 2;
            r -= a;
            r >>= shift_count(native(a)) / 3;
            r *= b | 1;
            r |= a & 0xFF;
            return native(r);
        });
}

TEST(two_word_integer, comparisons_and_conversions_agree) {
    using N = native_unsigned;
    using T = two_word_unsigned;
    const auto order = [](auto a, auto b) { return N{(a < b) + 2u * (a == b) + 4u * (a >= b)}; };
    expect_same_bits(
        "unsigned order", [&](N a, N b) { return order(a, b); },
        [&](T a, T b) { return order(a, b); });
    expect_same_bits(
        "signed order", [&](N a, N b) { return order(as_signed(a), as_signed(b)); },
        [&](T a, T b) { return order(as_signed(a), as_signed(b)); });
    // To narrower integers: the low bits; to bool: whether any bit is set.
    expect_same_bits(
        "narrowing",
        [](N a, N) {
            return N{static_cast<std::uint32_t>(a)} ^ N { static_cast<std::uint64_t>(a) } << 1 ^
                   N { static_cast<bool>(a) };
        },
        [](T a, T) {
            return N{static_cast<std::uint32_t>(a)} ^ N { static_cast<std::uint64_t>(a) } << 1 ^
                   N { static_cast<bool>(a) };
        });
    // From integers: the signed ones sign-extended.
    expect_same_bits(
        "widening",
        [](N a, N) {
            const auto low = static_cast<std::int64_t>(a);
            return static_cast<N>(low) ^ static_cast<N>(static_cast<int>(a)) << 3;
        },
        [](T a, T) {
            const auto low = static_cast<std::int64_t>(a);
            return native(static_cast<T>(low) ^ static_cast<T>(static_cast<int>(a)) << 3);
        });
}

TEST(two_word_integer, signed_arithmetic_gives_the_same_bits) {
    using N = native_unsigned;
    using T = two_word_unsigned;
    using S = two_word_signed;
    const auto u = [](native_signed v) { return static_cast<N>(v); };
    // The compiler's signed sums, differences and products may overflow on random operands, which
    // is undefined: their two's complement bits are the unsigned operation's, taken here instead.
    expect_same_bits(
        "signed sum", [&](N a, N b) { return a + b; },
        [](T a, T b) { return native(as_signed(a) + as_signed(b)); });
    expect_same_bits(
        "signed difference", [&](N a, N b) { return a - b; },
        [](T a, T b) { return native(as_signed(a) - as_signed(b)); });
    expect_same_bits(
        "signed product", [&](N a, N b) { return a * b; },
        [](T a, T b) { return native(as_signed(a) * as_signed(b)); });
    expect_same_bits(
        "signed negation", [&](N a, N) { return N{0} - a; },
        [](T a, T) { return native(-as_signed(a)); });
    // The right shift of a negative number copies its sign.
    expect_same_bits(
        "arithmetic shift", [&](N a, N b) { return u(as_signed(a) >> shift_count(b)); },
        [](T a, T b) { return native(as_signed(a) >> shift_count(native(b))); });
    expect_same_bits(
        "signed left shift",
        [&](N a, N b) { return u(static_cast<native_signed>(a << (shift_count(b) / 2))); },
        [](T a, T b) { return native(as_signed(a) << (shift_count(native(b)) / 2)); });
    // A small signed integer times a wide one, as the logarithm's exponent times log10 2.
    expect_same_bits(
        "int times signed",
        [&](N a, N b) { return u(static_cast<native_signed>(static_cast<int>(b))) * a; },
        [](T a, T b) { return native(S{static_cast<int>(b)} * as_signed(a)); });
}

TEST(two_word_integer, word_products_are_exact) {
    const operand_pairs& p = pairs();
    for (std::size_t i = 0; i < p.a.size(); ++i) {
        const auto a = static_cast<std::uint64_t>(p.a[i]);
        const auto b = static_cast<std::uint64_t>(p.b[i] >> 64);
        const native_unsigned expected = static_cast<native_unsigned>(a) * b;
        const auto got = multiply_words(a, b);
        ASSERT_EQ(got.high, static_cast<std::uint64_t>(expected >> 64)) << hex(p.a[i]);
        ASSERT_EQ(got.low, static_cast<std::uint64_t>(expected)) << hex(p.a[i]);
    }
    const auto all_ones = multiply_words(k_ones, k_ones); // (2^64 - 1)^2 = 2^128 - 2^65 + 1
    EXPECT_EQ(all_ones.high, k_ones - 1);
    EXPECT_EQ(all_ones.low, 1u);
}

// At compile time too, as the logarithm's and the sine's tables are made.
constexpr two_word_unsigned k_compile_time =
    (two_word_unsigned{k_ones} * two_word_unsigned{k_ones} + 7) / 3 % (two_word_unsigned{1} << 100);
static_assert(k_compile_time.high() == 0x0000000555555554ull &&
              k_compile_time.low() == 0xAAAAAAAAAAAAAAADull);
static_assert((two_word_signed{-5} >> 1) == two_word_signed{-3});

} // namespace

#endif
