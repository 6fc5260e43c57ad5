// Text-to-real conversion: results as bit patterns, the power table against exact integer
// arithmetic, and the inputs on which this conversion deliberately differs from an exactly
// rounded parse.
#include "numbers/text_to_real.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace omnidir {
namespace {

// Comparing bits rather than floats tells -0 from +0, and lets a NaN row match, since a NaN never
// compares equal to itself.
std::uint32_t bits_of(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// The list-directed reader makes a blank a zero digit; the wrapper adds the rest.
constexpr std::uint32_t k_reader_options = k_cvt_blank_is_zero;
// Sentinel placed in the output before a conversion. Its bits, 0x42F60000, are no row's expected
// result, so a conversion that returns without storing shows up as a mismatch.
constexpr float k_untouched = 123.0f;

// Test names are the faults the rows guard.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& row) {
    // GoogleTest accepts only letters, digits and underscores in a parameter name and wants it
    // unique within the suite, so each guards text must be a distinct identifier. The template
    // works for a row type that has such a member.
    return row.param.guards;
}

// The text is a std::string, not a pointer, because some rows build theirs from long runs of
// zeros.
struct reader_case {
    const char* guards; // what goes wrong if this row fails
    std::string text;
    std::uint32_t bits;
    conversion_status st;
};

std::string zeros(std::size_t count) {
    return std::string(count, '0');
}

// Text, `count` zeros, text: built by appending, since `"." + zeros(n)` at -O3 draws a GCC 12
// -Wrestrict false positive from the inlined insert.
std::string with_zeros(const char* before, std::size_t count, const char* after) {
    // For example, with_zeros(".", 50, "1") is a point, fifty zeros and a 1, which is 1e-51.
    return std::string(before).append(count, '0').append(after);
}

// The table is built on the first call, and later calls return the same vector by reference. Every
// row is converted with blanks as zeros, no implied decimals and no scale factor.
const std::vector<reader_case>& reader_cases() {
    using cs = conversion_status;
    // Some rows worked out: 16777217 is 2^24 + 1, halfway between 2^24 and 2^24 + 2, and goes to
    // the even 0x4B800000. "1 2" reads as 102. "1e0-5" is 1e-5, because a leading exponent zero
    // does not yet rule out a sign. The row with 10000 zeros is 0.1 by arithmetic, yet its five
    // exponent digits alone make it an overflow.
    static const std::vector<reader_case> cases = {
        {"tenth_rounds_to_nearest", "0.1", 0x3DCCCCCD, cs::ok},
        {"whole_number_without_point", "30", 0x41F00000, cs::ok},
        {"exponent_letter_e", "1e2", 0x42C80000, cs::ok},
        {"exponent_letter_upper_e", "1E2", 0x42C80000, cs::ok},
        {"exponent_letter_d", "1d2", 0x42C80000, cs::ok},
        {"exponent_letter_upper_d", "1D2", 0x42C80000, cs::ok},
        {"exponent_letter_q", "1q2", 0x42C80000, cs::ok},
        {"exponent_letter_upper_q", "1Q2", 0x42C80000, cs::ok},
        {"plus_sign_starts_exponent", "1+2", 0x42C80000, cs::ok},
        {"minus_sign_starts_exponent", "1-2", 0x3C23D70A, cs::ok},
        {"trailing_point", "100.", 0x42C80000, cs::ok},
        {"single_tie_goes_to_even_down", "16777217", 0x4B800000, cs::ok},
        {"single_tie_goes_to_even_up", "16777219", 0x4B800002, cs::ok},
        {"largest_finite_single", "3.4028235e38", 0x7F7FFFFF, cs::ok},
        {"largest_finite_single_without_point", "340282356e30", 0x7F7FFFFF, cs::ok},
        {"overflow_just_past_largest", "3.4028236e38", 0x7F800000, cs::overflow},
        {"overflow_keeps_sign", "-3.4028236e38", 0xFF800000, cs::overflow},
        {"overflow_by_magnitude_check", "1e39", 0x7F800000, cs::overflow},
        {"largest_power_in_range", "1e38", 0x7E967699, cs::ok},
        {"smallest_subnormal", "1e-45", 0x00000001, cs::ok},
        {"below_half_smallest_subnormal_is_zero", "1e-46", 0x00000000, cs::ok},
        {"underflow_keeps_sign", "-1e-46", 0x80000000, cs::ok},
        {"just_above_half_smallest_subnormal", "7.1e-46", 0x00000001, cs::ok},
        {"just_below_half_smallest_subnormal", "7e-46", 0x00000000, cs::ok},
        {"exactly_half_smallest_subnormal_is_zero", "7.0064923216240853e-46", 0x00000000, cs::ok},
        {"subnormal_rounds_to_nearest", "2.9e-45", 0x00000002, cs::ok},
        {"largest_subnormal", "1.1754942e-38", 0x007FFFFF, cs::ok},
        {"smallest_normal", "1.17549435e-38", 0x00800000, cs::ok},
        {"two_digits_below_table", "99e-47", 0x00000001, cs::ok},
        {"power_split_at_66", "12345678901234567890e-60", 0x0000226A, cs::ok},
        {"power_split_at_85_with_dropped_digits", "123456789012345678901234567890e-70", 0x0000226A,
         cs::ok},
        {"negative_zero", "-0", 0x80000000, cs::ok},
        {"negative_zero_with_decimals", "-0.000", 0x80000000, cs::ok},
        {"negative_zero_ignores_huge_exponent", "-0e99999", 0x80000000, cs::ok},
        {"zero", "0", 0x00000000, cs::ok},
        {"plus_zero", "+0", 0x00000000, cs::ok},
        {"point_zero", ".0", 0x00000000, cs::ok},
        {"lone_minus_is_no_negative_zero", "-", 0x00000000, cs::ok},
        {"minus_and_point_without_digit_is_plus_zero", "-.", 0x00000000, cs::ok},
        {"empty_text_is_zero", "", 0x00000000, cs::ok},
        {"blank_text_is_zero", "   ", 0x00000000, cs::ok},
        {"thirty_digits_use_first_27", "123456789012345678901234567890", 0x6FC77488, cs::ok},
        {"thirty_digits_after_point_use_first_27", ".123456789012345678901234567890", 0x3DFCD6EA,
         cs::ok},
        {"leading_zeros_are_not_significant", zeros(40) + "1", 0x3F800000, cs::ok},
        {"zeros_after_point_are_significant_but_harmless", with_zeros("1.", 40, ""), 0x3F800000,
         cs::ok},
        {"letter_at_end_is_no_exponent", "1e", 0x3F800000, cs::ok},
        {"exponent_sign_without_digits", "1e-", 0x3F800000, cs::ok},
        {"exponent_leading_zeros_not_counted", "1e00005", 0x47C35000, cs::ok},
        {"five_exponent_digits_overflow", "1e10000", 0x7F800000, cs::overflow},
        {"five_exponent_digits_overflow_keeps_sign", "-1e10000", 0xFF800000, cs::overflow},
        {"five_negative_exponent_digits_are_zero", "1e-10000", 0x00000000, cs::ok},
        {"five_exponent_digits_overflow_whatever_the_mantissa", with_zeros(".", 10000, "1e10000"),
         0x7F800000, cs::overflow},
        {"five_negative_exponent_digits_keep_sign", "-1e-10000", 0x80000000, cs::ok},
        {"tiny_without_written_exponent", with_zeros(".", 50, "1"), 0x00000000, cs::ok},
        {"huge_with_negative_exponent", with_zeros("1", 50, "e-5"), 0x7F800000, cs::overflow},
        {"point_in_exponent_is_left_over", "15e3.2", 0x00000000, cs::bad_syntax},
        {"left_over_result_is_plus_zero", "-15e3.2", 0x00000000, cs::bad_syntax},
        {"sign_after_exponent_digit_is_left_over", "1e2+3", 0x00000000, cs::bad_syntax},
        {"second_point_is_left_over", "1.2.3", 0x00000000, cs::bad_syntax},
        {"second_exponent_letter_is_left_over", "1ee2", 0x00000000, cs::bad_syntax},
        {"second_exponent_sign_is_left_over", "1e+-2", 0x00000000, cs::bad_syntax},
        {"letter_is_left_over", "abc", 0x00000000, cs::bad_syntax},
        {"blank_inside_mantissa_is_zero", "1 2", 0x42CC0000, cs::ok},
        {"trailing_blank_is_zero", "1 ", 0x41200000, cs::ok},
        {"blank_after_fraction_is_zero", "1.5 ", 0x3FC00000, cs::ok},
        {"blank_before_exponent_letter_is_zero", "1 e2", 0x447A0000, cs::ok},
        {"blank_inside_exponent_is_zero", "1e 2", 0x42C80000, cs::ok},
        {"exponent_sign_after_leading_zero", "1e0-5", 0x3727C5AC, cs::ok},
        {"leading_white_space_skipped", " \t\n\v\f\r30", 0x41F00000, cs::ok},
        {"word_infinity", "Infinity", 0x7F800000, cs::ok},
        {"word_inf_any_case", "iNF", 0x7F800000, cs::ok},
        {"word_inf_with_sign", "-inf", 0xFF800000, cs::ok},
        {"word_nan_has_sign_bit", "NaN", 0xFFC00000, cs::ok},
        {"word_nan_ignores_plus", "+nan", 0xFFC00000, cs::ok},
        {"partial_word_is_left_over", "infin", 0x00000000, cs::bad_syntax},
        {"word_with_tail_is_left_over", "nanx", 0x00000000, cs::bad_syntax},
        {"word_after_digit_is_left_over", "0inf", 0x00000000, cs::bad_syntax},
    };
    return cases;
}

class reader_conversion : public testing::TestWithParam<reader_case> {};

// The stored value is checked whatever the status is: left-over text must still store +0, and an
// overflow a signed infinity.
TEST_P(reader_conversion, stores_bits_and_status) {
    const reader_case& c = GetParam();
    float out = k_untouched;
    const conversion_status st = cvt_text_to_ieee_s(c.text, 0, 0, k_reader_options, out);
    EXPECT_EQ(bits_of(out), c.bits) << '"' << c.text << '"';
    EXPECT_EQ(st, c.st) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(table, reader_conversion, testing::ValuesIn(reader_cases()),
                         case_name<reader_case>);

// Rows for the inner conversion, which takes its options exactly as given and also reports where
// it stopped. Going through the wrapper would add the fixed options and hide what a missing one
// does.
struct option_case {
    const char* guards;
    const char* text;
    std::uint32_t options;
    int implied_decimals;
    int scale;
    std::uint32_t bits;
    conversion_status st;
    std::size_t consumed;
};

class conversion_options : public testing::TestWithParam<option_case> {};

// The end position counts on failure too: "15e3.2" must stop at index 4, before the second point,
// both when the rest is accepted and when it is an error.
TEST_P(conversion_options, value_status_and_end) {
    const option_case& c = GetParam();
    const real_scan r = cvtas_a_to_s(c.text, c.options, c.implied_decimals, c.scale);
    EXPECT_EQ(bits_of(r.value), c.bits) << '"' << c.text << '"';
    EXPECT_EQ(r.st, c.st) << '"' << c.text << '"';
    EXPECT_EQ(r.consumed, c.consumed) << '"' << c.text << '"';
}

// Treating blanks as zeros is not among the fixed options, so it has to be added here. The "1 2"
// row with the fixed options alone shows this by stopping at index 1.
constexpr std::uint32_t k_all_options = k_cvt_blank_is_zero | k_cvt_fixed_options;
// With no option set, left-over text is no error: "15e3.2" gives 15000 and status ok, and the end
// position is what tells the caller about the rest.
constexpr std::uint32_t k_no_options = 0;

// Implied decimals apply when no point is written: 12345 with 2 is 123.45, and 12345e1 is 1234.5.
// The scale factor divides by a power of ten, so 2 turns 12345 into 123.45 and -2 turns 1.5 into
// 150, but a written exponent cancels it. The smallest int is spelled as a difference because
// 2147483648 does not fit an int; negating it needs a wider type.
const option_case k_option_cases[] = {
    {"empty_text_reports_empty", "", k_all_options, 0, 0, 0x00000000, conversion_status::empty, 0},
    {"end_is_after_number", "15e3.2", k_no_options, 0, 0, 0x466A6000, conversion_status::ok, 4},
    {"left_over_end_is_where_number_stopped", "15e3.2", k_all_options, 0, 0, 0x00000000,
     conversion_status::bad_syntax, 4},
    {"end_covers_dangling_letter", "1e", k_all_options, 0, 0, 0x3F800000, conversion_status::ok, 2},
    {"blank_ends_number_without_blank_option", "1 2", k_cvt_fixed_options, 0, 0, 0x00000000,
     conversion_status::bad_syntax, 1},
    {"white_space_is_left_over_without_skip", " 1", k_cvt_no_trailing, 0, 0, 0x00000000,
     conversion_status::bad_syntax, 0},
    {"words_unknown_without_option", "inf", k_cvt_no_trailing, 0, 0, 0x00000000,
     conversion_status::bad_syntax, 0},
    {"overflow_silent_without_option", "1e39", k_cvt_no_trailing, 0, 0, 0x7F800000,
     conversion_status::ok, 4},
    {"implied_decimals_without_point", "12345", k_all_options, 2, 0, 0x42F6E666,
     conversion_status::ok, 5},
    {"implied_decimals_with_exponent", "12345e1", k_all_options, 2, 0, 0x449A5000,
     conversion_status::ok, 7},
    {"written_point_overrides_implied_decimals", "123.45", k_all_options, 6, 0, 0x42F6E666,
     conversion_status::ok, 6},
    {"scale_factor_divides", "12345", k_all_options, 0, 2, 0x42F6E666, conversion_status::ok, 5},
    {"negative_scale_factor_multiplies", "1.5", k_all_options, 0, -2, 0x43160000,
     conversion_status::ok, 3},
    {"scale_factor_ignored_with_exponent", "1e2", k_all_options, 0, 2, 0x42C80000,
     conversion_status::ok, 3},
    {"extreme_scale_factor_is_range_checked", "1", k_all_options, 0, -2147483647 - 1, 0x7F800000,
     conversion_status::overflow, 1},
    {"extreme_implied_decimals_are_range_checked", "1", k_all_options, 2147483647, 0, 0x00000000,
     conversion_status::ok, 1},
};

INSTANTIATE_TEST_SUITE_P(table, conversion_options, testing::ValuesIn(k_option_cases),
                         case_name<option_case>);

// A caller that ignores the status still gets a defined number: +0 for left-over text, an infinity
// with the text's sign for an overflow.
TEST(text_to_real_wrapper, failure_still_stores_result) {
    struct row {
        const char* text;
        std::uint32_t bits;
    };
    for (const row& r :
         {row{"15e3.2", 0x00000000}, row{"1e39", 0x7F800000}, row{"-1e39", 0xFF800000}}) {
        float out = k_untouched;
        EXPECT_NE(cvt_text_to_ieee_s(r.text, 0, 0, k_reader_options, out), conversion_status::ok)
            << r.text;
        EXPECT_EQ(bits_of(out), r.bits) << r.text;
    }
}

TEST(text_to_real_wrapper, adds_fixed_options) {
    float out = k_untouched;
    // Without the fixed options the leading blank would be left over and 1e39 silent.
    EXPECT_EQ(cvt_text_to_ieee_s(" 1e39", 0, 0, k_no_options, out), conversion_status::overflow);
    EXPECT_EQ(bits_of(out), 0x7F800000u);
}

TEST(text_to_real_wrapper, conversion_is_in_place_and_bounded) {
    // The token is a slice of a longer record; nothing past its end may take part.
    const std::string record = "30 90";
    float out = k_untouched;
    // Reading past the slice would not fail: with blanks as zeros the whole record is the valid
    // number 30090. The value is therefore what proves the bound, not the status.
    EXPECT_EQ(
        cvt_text_to_ieee_s(std::string_view(record).substr(0, 2), 0, 0, k_reader_options, out),
        conversion_status::ok);
    EXPECT_EQ(bits_of(out), 0x41F00000u);
}

// ---- The power table against exact integer arithmetic.

// Just enough of an unsigned big integer to compare powers of ten with binary fractions.
class big_unsigned {
  public:
    // Splits the value into 32-bit limbs, lowest first. Zero gets no limbs at all, which keeps the
    // rule that the top limb is never zero.
    explicit big_unsigned(std::uint64_t v) {
        for (; v != 0; v >>= 32) {
            limbs_.push_back(static_cast<std::uint32_t>(v));
        }
    }
    // The sum cannot overflow: with both factors and the carry at 2^32 - 1 it is (2^32 - 1) *
    // 2^32, which fits 64 bits and leaves a carry that fits one limb. The factor must not be zero,
    // or zero limbs would stay on top and mislead compare; the callers pass 10 and 2.
    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
    }
    void multiply_by_power_of_ten(int count) {
        for (int i = 0; i < count; ++i) {
            multiply(10);
        }
    }
    // Shifts by doubling count times, which is slow but needs no code beyond multiply. A count of
    // zero changes nothing.
    void shift_left(int count) {
        for (int i = 0; i < count; ++i) {
            multiply(2);
        }
    }
    // Returns -1, 0 or 1. A longer number is the larger one only because no top limb is zero; at
    // equal length the highest limb that differs decides.
    friend int compare(const big_unsigned& a, const big_unsigned& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        // The index is unsigned, so it is tested before it is decremented; the loop runs from the
        // top limb down to limb 0 and stops there.
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

  private:
    // Base 2^32, least significant limb first, top limb nonzero, empty for zero.
    std::vector<std::uint32_t> limbs_;
};

// Sign of 10^e - a * 2^s, exactly.
int compare_power_of_ten(int e, std::uint64_t a, int s) {
    // Both sides are multiplied by whatever clears the negative exponents, so only integers are
    // compared. To set 10^-1 against 1 * 2^-3, the left becomes 2^3 = 8 and the right 1 * 10 = 10;
    // the result is -1, as 0.1 < 0.125.
    big_unsigned lhs(1);
    big_unsigned rhs(a);
    lhs.multiply_by_power_of_ten(std::max(e, 0));
    rhs.multiply_by_power_of_ten(std::max(-e, 0));
    lhs.shift_left(std::max(-s, 0));
    rhs.shift_left(std::max(s, 0));
    return compare(lhs, rhs);
}

// True when d is the double nearest to 10^e (an exact tie must go to the even significand).
bool is_nearest_to_power_of_ten(double d, int e) {
    int binary_exponent = 0;
    const double fraction = std::frexp(d, &binary_exponent); // d = fraction * 2^binary_exponent
    // frexp returns a fraction in [0.5, 1), so for a normal double the scaled value is a whole
    // number in [2^52, 2^53) and the cast loses nothing. For d = 1 the significand is 2^52 and q
    // is -52.
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int q = binary_exponent - 53; // d = significand * 2^q, significand has 53 bits
    const bool even = significand % 2 == 0;
    // The midpoint to the next double up is (significand + 1/2) * 2^q. Doubling the significand
    // and lowering the exponent by one keeps it an integer.
    const int above = compare_power_of_ten(e, 2 * significand + 1, q - 1);
    // At a power of two the doubles below are spaced half as far apart, so the lower midpoint is a
    // quarter unit down, not half a unit. For d = 1 that is (2^54 - 1) * 2^-54, halfway between 1
    // and 1 - 2^-53.
    const bool at_binade_start = significand == (std::uint64_t{1} << 52);
    const int below = at_binade_start ? compare_power_of_ten(e, 4 * significand - 1, q - 2)
                                      : compare_power_of_ten(e, 2 * significand - 1, q - 1);
    // The power must lie between the two midpoints, or on one of them when the significand is
    // even. The tie clause is needed: 10^23 is 5^23 * 2^23, and the odd 5^23 takes 54 bits, so it
    // lies exactly midway between two doubles.
    return (above < 0 || (above == 0 && even)) && (below > 0 || (below == 0 && even));
}

// These powers are compared without any floating-point arithmetic on the expected side, so a wrong
// last bit in one entry is caught. The literal model further down calls cvt_decimal_power itself
// and could not notice it.
TEST(decimal_powers, every_tabulated_power_is_the_nearest_double) {
    for (int e = -46; e <= 38; ++e) {
        EXPECT_TRUE(is_nearest_to_power_of_ten(cvt_decimal_power(e), e)) << "1e" << e;
    }
}

TEST(decimal_powers, exact_checker_rejects_a_neighbour) {
    // The checker itself must tell one ulp apart, or the test above would prove nothing.
    EXPECT_FALSE(is_nearest_to_power_of_ten(std::nextafter(cvt_decimal_power(-1), 1.0), -1));
    EXPECT_FALSE(is_nearest_to_power_of_ten(std::nextafter(cvt_decimal_power(23), 0.0), 23));
    // The neighbour below 1 is only 2^-53 away, half the distance to the neighbour above, so this
    // is the finest step the checker is asked to tell apart here.
    EXPECT_FALSE(is_nearest_to_power_of_ten(std::nextafter(cvt_decimal_power(0), 0.0), 0));
}

TEST(decimal_powers, below_table_is_product_of_two_nearest_doubles) {
    // The expected products are only as good as these two factors, so the strtod results are
    // themselves put through the exact checker before use.
    const double ten_to_minus_66 = std::strtod("1e-66", nullptr);
    const double ten_to_minus_85 = std::strtod("1e-85", nullptr);
    ASSERT_TRUE(is_nearest_to_power_of_ten(ten_to_minus_66, -66));
    ASSERT_TRUE(is_nearest_to_power_of_ten(ten_to_minus_85, -85));
    // The other factor runs from 10^0 to 10^19 here and from 10^13 to 10^18 in the next loop, all
    // exactly representable as doubles. The comparison is for equality, so another way of
    // splitting the exponent could fail it by a single bit.
    for (int e = -66; e <= -47; ++e) {
        EXPECT_EQ(cvt_decimal_power(e), cvt_decimal_power(e + 66) * ten_to_minus_66) << e;
    }
    for (int e = -72; e <= -67; ++e) {
        EXPECT_EQ(cvt_decimal_power(e), cvt_decimal_power(e + 85) * ten_to_minus_85) << e;
    }
}

// The range follows from the magnitude check before scaling, as the model below spells it out:
// exponent plus digit count lies between -45 and 39, and 1 to 27 digits are kept. That gives
// exponents from -45 - 27 = -72 up to 39 - 1 = 38.
TEST(decimal_powers, outside_the_scaling_range_is_nan) {
    EXPECT_TRUE(std::isnan(cvt_decimal_power(-73)));
    EXPECT_TRUE(std::isnan(cvt_decimal_power(39)));
}

// ---- Deliberate differences from an exactly rounded parse.

struct difference_case {
    const char* guards;
    const char* text;
    std::uint32_t bits;        // this conversion
    std::uint32_t exact_bits;  // the exactly rounded result (strtof)
    const char* first_27_only; // the text cut after its 27th significant digit, or null
};

const difference_case k_difference_cases[] = {
    // 1 + 2^-24 + 2.5e-17: above the single midpoint, but the double nearest to it is the
    // midpoint itself, which then goes to even.
    {"double_rounding_at_single_midpoint", "1.0000000596046448", 0x3F800000, 0x3F800001, nullptr},
    // Exactly the midpoint 7736076.25, which should go to even; 1e-5 is a little above the true
    // power, so the product lands above the midpoint and rounds up.
    {"inexact_power_breaks_exact_tie", "773607625000e-5", 0x4AEC1619, 0x4AEC1618, nullptr},
    // A little below 2.5 units of 2^-149: the double nearest is exactly 2.5 units, and the
    // subnormal rounding takes a tie away from zero.
    {"subnormal_tie_rounds_away_from_zero", "3.503246160812042677e-45", 0x00000003, 0x00000002,
     nullptr},
    // Just below the tie between 0x007FFFFE and 0x007FFFFF, in the decade where the value is
    // below the smallest normal although its exponent looks normal.
    {"subnormal_tie_just_below_smallest_normal", "1.17549414062751785924617589e-38", 0x007FFFFF,
     0x007FFFFE, nullptr},
    // A little above half the smallest subnormal, but the double is exactly half, which is zero.
    {"double_rounding_onto_half_smallest_subnormal", "7.0064923216240854e-46", 0x00000000,
     0x00000001, nullptr},
    // 1 + 2^-24 written out, then a 1 in the 31st digit: only the exact midpoint is seen.
    {"digits_past_27th_ignored", "1.000000059604644775390625000001", 0x3F800000, 0x3F800001,
     "1.00000005960464477539062500"},
};

class exact_parse_difference : public testing::TestWithParam<difference_case> {};

// Both results are pinned, so a change that made the conversion exactly rounded fails here as
// surely as a new error would. The second expectation relies on strtof rounding exactly.
TEST_P(exact_parse_difference, differs_from_strtof_on_purpose) {
    const difference_case& c = GetParam();
    float out = k_untouched;
    ASSERT_EQ(cvt_text_to_ieee_s(c.text, 0, 0, k_reader_options, out), conversion_status::ok);
    EXPECT_EQ(bits_of(out), c.bits);
    EXPECT_EQ(bits_of(std::strtof(c.text, nullptr)), c.exact_bits);
    // Keeps the table honest: a row on which both parsers agree documents no difference.
    EXPECT_NE(c.bits, c.exact_bits);
    if (c.first_27_only != nullptr) {
        // The long text converts as its first 27 digits do, and those are exactly rounded to
        // our result: the difference comes only from the digits left out.
        float cut = k_untouched;
        ASSERT_EQ(cvt_text_to_ieee_s(c.first_27_only, 0, 0, k_reader_options, cut),
                  conversion_status::ok);
        EXPECT_EQ(bits_of(cut), c.bits);
        EXPECT_EQ(bits_of(std::strtof(c.first_27_only, nullptr)), c.bits);
    }
}

INSTANTIATE_TEST_SUITE_P(table, exact_parse_difference, testing::ValuesIn(k_difference_cases),
                         case_name<difference_case>);

TEST(exact_parse_difference, subnormal_tie_is_not_the_processors_rounding) {
    // The processor narrows the very same double to even; only the hand-made rounding goes away.
    const double midpoint = std::strtod("3.503246160812042677e-45", nullptr);
    // 0x1.4p-148 is 1.25 * 2^-148, or 2.5 units of 2^-149. The cast takes the tie to the even 2
    // units, the conversion takes it up to 3. If strtod gave another double, the lines after this
    // would prove nothing.
    ASSERT_EQ(midpoint, 0x1.4p-148);
    EXPECT_EQ(bits_of(static_cast<float>(midpoint)), 0x00000002u);
    float out = k_untouched;
    ASSERT_EQ(cvt_text_to_ieee_s("3.503246160812042677e-45", 0, 0, k_reader_options, out),
              conversion_status::ok);
    EXPECT_EQ(bits_of(out), 0x00000003u);
}

// Ordered integer for floats, so that neighbours differ by one.
std::int64_t ordered(float f) {
    // Turns sign and magnitude into one signed number. Both zeros map to 0, so a difference in the
    // sign of zero is not seen here, and the largest finite single and infinity are neighbours. 64
    // bits keep the difference of two results from overflowing.
    const std::uint32_t b = bits_of(f);
    const std::int64_t magnitude = b & 0x7FFFFFFFu;
    return (b & 0x80000000u) != 0 ? -magnitude : magnitude;
}

TEST(exact_parse_difference, never_more_than_one_unit_from_strtof) {
    // Random decimal tokens over the whole single range: the double-precision scaling may move
    // a result by one unit in the last place, never by more.
    std::mt19937_64 random(20240611);
    // The seed is fixed and the standard defines this generator's sequence. Using the remainder
    // instead of a library distribution gives the same tokens on every platform.
    int differing = 0;
    constexpr int k_tokens = 200000;
    for (int i = 0; i < k_tokens; ++i) {
        std::string text = random() % 2 != 0 ? "-" : "";
        // Up to 30 digits, so some tokens go past the 27 that take part in the value.
        const auto digits = 1 + static_cast<int>(random() % 30);
        // May equal the digit count; the loop then ends before a point is written and the token
        // has none.
        const auto point_at = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point_at) {
                text += '.';
            }
            text += static_cast<char>('0' + random() % 10);
        }
        // The exponent runs from -60 to 39, which with up to 30 digits reaches underflow to zero,
        // the subnormals and overflow.
        text.append("e").append(std::to_string(static_cast<int>(random() % 100) - 60));
        float out = k_untouched;
        const conversion_status st = cvt_text_to_ieee_s(text, 0, 0, k_reader_options, out);
        const float exact = std::strtof(text.c_str(), nullptr);
        // An overflow is accepted because strtof gives infinity there as well, and the next check
        // compares the two.
        ASSERT_TRUE(st == conversion_status::ok || st == conversion_status::overflow) << text;
        ASSERT_LE(std::abs(ordered(out) - ordered(exact)), 1) << text;
        differing += bits_of(out) != bits_of(exact) ? 1 : 0;
    }
    // Differences are rare ties and near-ties, not a systematic bias.
    EXPECT_LT(differing, k_tokens / 1000);
}

// ---- A literal model of the conversion, digit by digit and group by group, against which the
// scanner (which gathers digits in 64 bits and counts by position) is compared bit for bit.

struct model_result {
    // Holds bits instead of a float, so the expected sign of a zero and the NaN pattern are
    // compared exactly.
    std::uint32_t bits;
    conversion_status st;
};

// Setting bit 0x20 lowers a capital; only a letter or its own capital can match a lower-case
// letter this way. The lengths must agree, so "infin" and "nanx" are no words and later end as
// left-over text.
bool model_is_word(std::string_view rest, std::string_view lower_word) {
    if (rest.size() != lower_word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (static_cast<char>(rest[i] | 0x20) != lower_word[i]) {
            return false;
        }
    }
    return true;
}

// Models the conversion with the fixed options on: leading white space skipped, words known,
// left-over text an error and overflow reported. Only the treatment of blanks is a parameter. It
// takes its powers from cvt_decimal_power, so agreement here says nothing about the table; the
// decimal_powers tests cover that.
model_result model_convert(std::string_view t, bool blank_is_zero, int implied_decimals,
                           int scale) {
    constexpr std::uint32_t sign = 0x80000000u;
    std::size_t i = 0;
    // Leading blanks go before the number starts, so they never count as zero digits. A blank
    // after the sign does, if blanks are zeros.
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    const std::uint32_t sign_bits = negative ? sign : 0;
    // This infinity carries the overflow status, unlike the one a written "inf" gives, which is
    // ok.
    const model_result infinity{0x7F800000u | sign_bits, conversion_status::overflow};
    const model_result zero{sign_bits, conversion_status::ok};
    const std::string_view rest = t.substr(i);
    if (model_is_word(rest, "inf") || model_is_word(rest, "infinity")) {
        return {0x7F800000u | sign_bits, conversion_status::ok};
    }
    if (model_is_word(rest, "nan")) {
        return {0xFFC00000u, conversion_status::ok};
    }

    // Separates "-0", which keeps its sign, from "-" and "-.", which become +0 because no digit
    // was read.
    bool digit_seen = false;
    bool point = false;
    // Counts digits from the first nonzero one on, including those too many to store. Its
    // companion counts every digit after the point, zeros as well. Both are 64 bits wide, since a
    // token may hold more than 2^31 digits.
    std::int64_t n = 0;
    std::int64_t after = 0;
    // Three groups of nine digits hold the 27 that matter; 999999999 still fits 32 bits.
    std::uint32_t groups[3] = {};
    int stored = 0;
    int current_digits = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<std::uint32_t>(c - '0');
        } else if (c == ' ' && blank_is_zero) {
            d = 0;
        } else if (c == '.' && !point) {
            point = true;
            after = 0;
            continue;
        } else {
            break;
        }
        digit_seen = true;
        // A leading zero is not significant, but after the point it still moves the decimal
        // position: ".001" ends with one significant digit and three after the point, so 1e-3.
        if (d == 0 && n == 0) {
            after += point ? 1 : 0;
            continue;
        }
        ++n;
        after += point ? 1 : 0;
        // A full group opens the next one. Once the third is full, further digits are counted
        // above but not stored; the exponent makes up for their places later.
        if (current_digits < 9) {
            groups[stored] = groups[stored] * 10 + d;
            ++current_digits;
        } else if (stored < 2) {
            groups[++stored] = d;
            current_digits = 1;
        }
    }

    bool exponent = false;
    bool exponent_negative = false;
    bool exponent_sign = false;
    int exponent_value = 0;
    int exponent_digits = 0;
    if (i < t.size()) {
        const char c = t[i];
        if (std::string_view("EeDdQq").find(c) != std::string_view::npos) {
            ++i;
            // A letter at the very end starts no exponent, so "1e" is 1, and the letter counts as
            // read.
            exponent = i < t.size();
        } else if (c == '+' || c == '-') {
            // The position stays on the sign, so the loop below reads it as the exponent's own
            // sign: "1-2" is 1e-2.
            exponent = true;
        }
        for (; exponent && i < t.size(); ++i) {
            const char x = t[i];
            // One sign is accepted until the first counted exponent digit. Leading zeros are not
            // counted, so "1e0-5" is valid, while "1e2+3" stops at the plus.
            if ((x == '+' || x == '-') && !exponent_sign && exponent_digits == 0) {
                exponent_sign = true;
                exponent_negative = x == '-';
                continue;
            }
            int d = 0;
            if (x >= '0' && x <= '9') {
                d = x - '0';
            } else if (x != ' ' || !blank_is_zero) {
                break;
            }
            if (d == 0 && exponent_digits == 0) {
                continue;
            }
            // Accumulating stops after five digits, so a long exponent cannot overflow the int.
            // The count goes on, and more than four digits settle the result without the value.
            if (++exponent_digits <= 5) {
                exponent_value = exponent_value * 10 + d;
            }
        }
    }
    // Comes before the zero and range decisions: unread text gives +0 and bad_syntax even for a
    // negative, zero or huge number.
    if (i < t.size()) {
        return {0, conversion_status::bad_syntax};
    }
    // Must precede the exponent checks, or "-0e99999" would become an infinity instead of -0.
    if (n == 0) {
        return {negative && digit_seen ? sign : 0, conversion_status::ok};
    }
    // Widened before negating, because the smallest int has no positive counterpart in 32 bits. A
    // written exponent replaces this value entirely.
    std::int64_t e = -std::int64_t{scale};
    if (exponent) {
        if (exponent_digits > 4) {
            return exponent_negative ? zero : infinity;
        }
        e = exponent_negative ? -exponent_value : exponent_value;
    }
    // A written point wins over implied decimals: "123.45" gives -2 whatever the caller implied.
    e -= point ? after : implied_decimals;
    // The value lies in [10^(e+n-1), 10^(e+n)). Below -45 it is under 1e-46, less than half the
    // smallest subnormal; above 39 it is at least 1e39, beyond the largest single. The two checks
    // also bound e for the power lookup.
    if (e + n < -45) {
        return zero;
    }
    if (e + n > 39) {
        return infinity;
    }
    // Each digit left out is replaced by a power of ten: with 30 significant digits the first 27
    // are kept and e grows by 3.
    if (n > 27) {
        e += n - 27;
    }
    // Joins the groups in double arithmetic, the last one scaled by the number of digits it holds.
    // For 12345678901 the groups are 123456789 and 01, giving 123456789 * 100 + 1. With more
    // digits the steps round, so their order affects the result bits.
    double m = groups[0];
    if (stored > 0) {
        if (stored == 2) {
            m = m * 1e9 + groups[1];
        }
        m = m * std::pow(10.0, current_digits) + groups[stored];
    }
    const double v = cvt_decimal_power(static_cast<int>(e)) * m;
    // The constant is the last double below the midpoint between the largest single and 2^128, so
    // the midpoint itself already overflows.
    if (v > 0x1.fffffefffffffp+127) {
        return infinity;
    }
    // The limit is 2^-126 less a quarter of the subnormal unit 2^-149. From there on the nearest
    // single is at least the smallest normal, and the cast rounds as needed. Smaller values need
    // the hand-made rounding, whose ties go the other way.
    if (v >= 0x1.ffffffp-127) {
        return {bits_of(static_cast<float>(v)) | sign_bits, conversion_status::ok};
    }
    // The constant is the first double above 2^-150, so exactly half the smallest subnormal is
    // still zero, although other subnormal ties go up.
    if (v < 0x1.0000000000001p-150) {
        return zero;
    }
    // Units of 2^-149, half a unit and more rounded up.
    const double units = std::ldexp(v, 149);
    // A subnormal's bits are its count of units, so the rounded number is the result itself: 2.5
    // units become 3. Rounding up to 2^23 gives 0x00800000, which is the smallest normal, with no
    // special case.
    double whole = std::floor(units);
    if (units - whole >= 0.5) {
        whole += 1;
    }
    return {static_cast<std::uint32_t>(whole) | sign_bits, conversion_status::ok};
}

std::string random_token(std::mt19937_64& random) {
    // Mostly digits, with every character that means something to the scanner, and a few that
    // end it. Structured runs of digits reach past 27 significant digits.
    static constexpr std::string_view k_alphabet = "0123456789012345678900000 ..+-eEdDqQx\tiInNaf";
    std::string text;
    // Shape 0 draws up to 23 arbitrary characters, possibly none; shape 1 is a number without an
    // exponent, and shapes 2 and 3 add one.
    const auto shape = random() % 4;
    if (shape == 0) {
        const auto length = random() % 24;
        for (std::uint64_t k = 0; k < length; ++k) {
            text += k_alphabet[random() % k_alphabet.size()];
        }
        return text;
    }
    if (random() % 3 == 0) {
        text += random() % 2 != 0 ? '-' : '+';
    }
    text += std::string(random() % 3, '0');
    const auto digits = 1 + random() % 34;
    // The two values past the last digit leave the point out.
    const auto point_at = random() % (digits + 2);
    for (std::uint64_t d = 0; d < digits; ++d) {
        if (d == point_at) {
            text += '.';
        }
        text += static_cast<char>('0' + random() % 10);
    }
    if (shape >= 2) {
        // A sign may stand in for the letter. If another sign follows it, as in "1+-5", the token
        // must be refused, so structured tokens test the error path too.
        text += "eEdq+-"[random() % 6];
        if (random() % 2 != 0) {
            text += random() % 2 != 0 ? '-' : '+';
        }
        text += std::to_string(random() % 120);
    }
    return text;
}

TEST(literal_model, scanner_matches_digit_by_digit_model) {
    std::mt19937_64 random(77);
    for (int i = 0; i < 300000; ++i) {
        const std::string text = random_token(random);
        const bool blank_is_zero = random() % 2 != 0;
        const int implied = static_cast<int>(random() % 4);
        const int scale = static_cast<int>(random() % 5) - 2;
        // The fixed options must be passed, since the model has their behaviour built in.
        const std::uint32_t options =
            k_cvt_fixed_options | (blank_is_zero ? k_cvt_blank_is_zero : 0);
        const real_scan r = cvtas_a_to_s(text, options, implied, scale);
        const model_result expected = model_convert(text, blank_is_zero, implied, scale);
        // The model has no empty status and would answer ok with zero, so empty tokens are settled
        // here.
        if (text.empty()) {
            ASSERT_EQ(r.st, conversion_status::empty);
            continue;
        }
        ASSERT_EQ(bits_of(r.value), expected.bits)
            << '"' << text << "\" blank_is_zero=" << blank_is_zero << " implied=" << implied
            << " scale=" << scale;
        ASSERT_EQ(r.st, expected.st) << '"' << text << '"';
        // The model does not report an end position, so this can only be bounded by the length.
        ASSERT_LE(r.consumed, text.size());
    }
}

// ---- Tokens longer than 2^31 characters. 2 GiB of memory: ctest runs them with the sweeps
// (sweep.long_token, through --gtest_also_run_disabled_tests).
TEST(text_to_real_long_token, DISABLED_counts_do_not_wrap_past_two_to_the_31) {
    // One point and 2^31 + 1 digits, enough to carry a signed 32-bit count past its limit.
    constexpr std::size_t k_length = (std::size_t{1} << 31) + 2;
    std::string text(k_length, '1');
    text[0] = '.';
    float out = k_untouched;
    // 2^31 + 1 significant digits after the point: the counts cancel, 0.111...
    EXPECT_EQ(cvt_text_to_ieee_s(text, 0, 0, k_reader_options, out), conversion_status::ok);
    EXPECT_EQ(bits_of(out), 0x3DE38E39u);

    // Leaves the point in front and the 1 at the end, with 2^31 zeros between them: far below the
    // single range, so zero. A wrapped count of decimals could make it large instead.
    std::fill(text.begin() + 1, text.end() - 1, '0');
    EXPECT_EQ(cvt_text_to_ieee_s(text, 0, 0, k_reader_options, out), conversion_status::ok);
    EXPECT_EQ(bits_of(out), 0x00000000u);

    // Now a 1 followed by 2^31 + 1 zeros. Four exponent digits are the most that are not settled
    // by their count alone, so the digit count has to outweigh -9999 for the overflow to be found.
    text[0] = '1';
    text.back() = '0';
    text += "e-9999";
    EXPECT_EQ(cvt_text_to_ieee_s(text, 0, 0, k_reader_options, out), conversion_status::overflow);
    EXPECT_EQ(bits_of(out), 0x7F800000u);
}

} // namespace
} // namespace omnidir
