// The fixed field's fast path (the dialog's widths 7 and 8, two decimals) against the exact
// field: which patterns it takes, and a sample of every region of the bit patterns with the
// places where a rounding or a layout can go wrong taken whole. The sweep takes all of them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "tests/sweep/fixed_fast_path_check.h"

namespace omnidir {
namespace {

using sweep::compare_fast_path;
using sweep::fast_path_finding;

constexpr std::uint32_t k_sign = 0x8000'0000u;

struct taken_case {
    const char* what;
    std::uint32_t bits;
    bool fast;
};

// Finite values of normal size take the fast path, asterisks included; the rest do not.
const taken_case k_taken[] = {
    {"zero", 0x0000'0000u, true},
    {"negative zero", 0x8000'0000u, true},
    {"a typical beamwidth", std::bit_cast<std::uint32_t>(30.0f), true},
    {"a typical result", std::bit_cast<std::uint32_t>(-3.17f), true},
    {"the smallest normal", 0x0080'0000u, true},
    {"too wide for either field", std::bit_cast<std::uint32_t>(123456.0f), true},
    {"the largest finite", 0x7F7F'FFFFu, true},
    {"the largest subnormal", 0x007F'FFFFu, false},
    {"the smallest subnormal", 0x0000'0001u, false},
    {"infinity", 0x7F80'0000u, false},
    {"negative infinity", 0xFF80'0000u, false},
    {"a NaN", 0x7FC0'0000u, false},
};

TEST(FixedFastPath, TakesZeroAndNormalValuesOnly) {
    for (const taken_case& c : k_taken) {
        for (const int w : sweep::k_fast_widths) {
            const fast_path_finding f = compare_fast_path(c.bits, w);
            EXPECT_EQ(f.fast, c.fast) << c.what << ", w=" << w;
            EXPECT_TRUE(f.same) << c.what << ", w=" << w << ": fast \"" << f.fast_text
                                << "\", exact \"" << f.exact_text << "\"";
        }
    }
}

TEST(FixedFastPath, OtherFieldsGoToTheExactField) {
    char field[16];
    field_status st = field_status::ok;
    for (const int w : {1, 6, 9, 16}) {
        EXPECT_FALSE(fixed_two_decimals_fast(std::bit_cast<std::uint32_t>(1.5f), w, field, st))
            << "w=" << w;
    }
}

// Counts the patterns in [first, last] (stepping by `step`, both signs) where the fast path and
// the exact field differ, and reports the first few.
int mismatches_over(std::uint32_t first, std::uint32_t last, std::uint32_t step) {
    constexpr int k_shown = 5;
    int found = 0;
    for (std::uint64_t b = first; b <= last; b += step) {
        for (const std::uint32_t sign : {0u, k_sign}) {
            const auto bits = static_cast<std::uint32_t>(b) | sign;
            for (const int w : sweep::k_fast_widths) {
                const fast_path_finding f = compare_fast_path(bits, w);
                if (!f.same && found++ < k_shown) {
                    ADD_FAILURE() << std::hex << "bits 0x" << bits << std::dec << " w=" << w
                                  << ": fast \"" << f.fast_text << "\" (" << f.fast_status
                                  << "), exact \"" << f.exact_text << "\" (" << f.exact_status
                                  << ")";
                }
            }
        }
    }
    return found;
}

TEST(FixedFastPath, MatchesTheExactFieldOnAStridedSample) {
    // An odd step reaches every low-bit residue over the magnitudes, both signs each.
    constexpr std::uint32_t k_step = 2039;
    EXPECT_EQ(mismatches_over(0, 0x7FFF'FFFFu, k_step), 0);
}

TEST(FixedFastPath, MatchesTheExactFieldAroundEveryEdge) {
    constexpr std::uint32_t k_around = 2048;
    // Where the rounding or the layout changes: zero and the subnormals' end, the decades from
    // a thousandth to 10^5 (where a field gains a digit or runs out of room), the hundredths'
    // carries into the next decade, and infinity.
    const float edges[] = {0.001f,    0.005f,   0.01f,      0.1f,     0.995f,   1.0f,
                           9.995f,    10.0f,    99.995f,    100.0f,   999.995f, 1000.0f,
                           9999.995f, 10000.0f, 99999.995f, 100000.0f};
    EXPECT_EQ(mismatches_over(0, k_around, 1), 0);
    EXPECT_EQ(mismatches_over(0x0080'0000u - k_around, 0x0080'0000u + k_around, 1), 0);
    for (const float e : edges) {
        const auto bits = std::bit_cast<std::uint32_t>(e);
        EXPECT_EQ(mismatches_over(bits - k_around, bits + k_around, 1), 0) << e;
    }
    EXPECT_EQ(mismatches_over(0x7F80'0000u - k_around, 0x7F80'0000u + k_around, 1), 0);
}

TEST(FixedFastPath, MatchesTheExactFieldOnEveryTieBelowTenThousand) {
    // A float is exactly halfway between two hundredths only at an odd number of eighths; each
    // tie and the floats either side of it.
    constexpr int k_eighths_below_ten_thousand = 80000;
    int found = 0;
    for (int m = 1; m < k_eighths_below_ten_thousand; m += 2) {
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(m) / 8.0f);
        found += mismatches_over(bits - 1, bits + 1, 1);
    }
    EXPECT_EQ(found, 0);
}

} // namespace
} // namespace omnidir
