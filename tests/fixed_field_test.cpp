// The fixed-point field and its digit layer: the dialog's fields, the layout rules at every
// width, exact rounding, and writes confined to the field.
#include "numbers/fixed_field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace omnidir {
namespace {

// Exponent bits all ones and the top fraction bit set make a quiet NaN, here with the sign clear.
// The tables use bit patterns because a NaN cannot be compared or written as an ordinary float
// literal.
constexpr std::uint32_t k_nan_bits = 0x7FC0'0000u;
constexpr std::uint32_t k_infinity_bits = 0x7F80'0000u;
constexpr std::uint32_t k_negative_infinity_bits = 0xFF80'0000u;
constexpr std::uint32_t k_largest_bits = 0x7F7F'FFFFu;  // 3.4028235E38
constexpr std::uint32_t k_smallest_bits = 0x0000'0001u; // 1.4E-45, the smallest subnormal
// Clears only the sign, so a pattern that is zero under this mask is zero of either sign.
constexpr std::uint32_t k_magnitude_mask = 0x7FFF'FFFFu;
// All of these bits set means NaN or infinity; none of them set means zero or a subnormal.
constexpr std::uint32_t k_exponent_mask = 0x7F80'0000u;
constexpr std::uint32_t k_plain = k_fixed_point;
constexpr std::uint32_t k_plus = k_fixed_point | k_plus_sign;

// Keeps the text and the status of one call together, since a field of asterisks can come with
// more than one status: overflow, nan_text or infinity_text.
struct rendered {
    std::string text;
    field_status st;
};

// Runs the conversion on a raw bit pattern into a string of exactly w characters. The string
// starts as '#', which no expected text contains, so a position the field leaves unwritten shows
// up in the comparison. w must not be negative, because it is converted to an unsigned size.
rendered render(std::uint32_t bits, int w, int d, std::uint32_t options = k_plain, int scale = 0) {
    std::string out(static_cast<std::size_t>(w), '#');
    const field_status st =
        cvt_ieee_s_to_text_ex(std::bit_cast<float>(bits), w, d, scale, options, out.data());
    return {out, st};
}

// n must not be negative: the conversion to an unsigned size would turn it into an enormous
// length.
std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}
std::string zeros(int n) {
    return std::string(static_cast<std::size_t>(n), '0');
}

// ---------------------------------------------------------------------------------------------
// The dialog's fields: width 7 (result, Theta) and width 8 (beamwidth), 2 decimals.

struct dialog_case {
    // Names the mistake the row would catch; SCOPED_TRACE prints it with a failure.
    const char* fault;
    std::uint32_t bits;
    const char* width7;
    field_status status7;
    const char* width8;
    field_status status8;
};

constexpr field_status k_ok = field_status::ok;
constexpr field_status k_overflow = field_status::overflow;

// The stored value decides the rounding, not the decimal it was typed as. 0x461C3FFA is
// 9999.994140625 and stays 9999.99, while the next float, 9999.9951171875, is past the half and
// carries to 10000.00. That is eight characters, so it fills width 8 and turns width 7 into
// asterisks. A subnormal that rounds to zero takes the exponent form: ".00E+00" is seven
// characters, and only width 8 has room for the leading zero.
const dialog_case k_dialog_cases[] = {
    {"plain value", 0x414570A4u /* 12.34 */, "  12.34", k_ok, "   12.34", k_ok},
    {"exact tie rounds to even, down", 0x3E000000u /* 0.125 */, "   0.12", k_ok, "    0.12", k_ok},
    {"exact tie rounds to even, up", 0x3EC00000u /* 0.375 */, "   0.38", k_ok, "    0.38", k_ok},
    {"rounded from stored value, not decimal text", 0x402B3333u /* 2.67499995 */, "   2.67", k_ok,
     "    2.67", k_ok},
    {"just below half a cent", 0x3BA3D70Au /* 0.0049999999 */, "   0.00", k_ok, "    0.00", k_ok},
    {"carry into the integer digit", 0x3F7EB852u /* 0.9950000048 */, "   1.00", k_ok, "    1.00",
     k_ok},
    {"just below a half, no carry", 0x3F770A3Du /* 0.9649999738 */, "   0.96", k_ok, "    0.96",
     k_ok},
    {"one half", 0x3F000000u /* 0.5 */, "   0.50", k_ok, "    0.50", k_ok},
    {"negative below one keeps its zero", 0xBF000000u /* -0.5 */, "  -0.50", k_ok, "   -0.50",
     k_ok},
    {"negative rounding to zero loses its sign", 0xBB83126Fu /* -0.004 */, "   0.00", k_ok,
     "    0.00", k_ok},
    {"negative rounding away from zero", 0xBBC49BA6u /* -0.006 */, "  -0.01", k_ok, "   -0.01",
     k_ok},
    {"negative zero prints as zero", 0x80000000u, "   0.00", k_ok, "    0.00", k_ok},
    {"carry through nines", 0x419FFFFBu /* 19.99999 */, "  20.00", k_ok, "   20.00", k_ok},
    {"exactly fills width 7", 0x461C3FFAu /* 9999.994 */, "9999.99", k_ok, " 9999.99", k_ok},
    {"carry adds an integer digit", 0x461C3FFBu /* 9999.995 */, "*******", k_overflow, "10000.00",
     k_ok},
    {"five integer digits", 0x47C34FFFu /* 99999.9921875 */, "*******", k_overflow, "99999.99",
     k_ok},
    {"negative just below a half", 0xC479FFAEu /* -999.99499512 */, "-999.99", k_ok, " -999.99",
     k_ok},
    {"the minus sign needs a position", 0xC47A0000u /* -1000.0 */, "*******", k_overflow,
     "-1000.00", k_ok},
    {"far too large", 0x501502F9u /* 1.0E10 */, "*******", k_overflow, "********", k_overflow},
    {"NaN", k_nan_bits, " NaN   ", field_status::nan_text, " NaN    ", field_status::nan_text},
    {"infinity too wide", k_infinity_bits, "*******", field_status::infinity_text, "********",
     field_status::infinity_text},
    {"negative infinity too wide", k_negative_infinity_bits, "*******", field_status::infinity_text,
     "********", field_status::infinity_text},
    {"subnormal in exponent form", 0x000116C2u /* 1.0E-40 */, ".00E+00", k_ok, "0.00E+00", k_ok},
};

TEST(FixedField, DialogFieldsAtWidthsSevenAndEight) {
    for (const dialog_case& c : k_dialog_cases) {
        // The trace lasts for one pass of the loop, so a failure at either width names its own
        // row.
        SCOPED_TRACE(c.fault);
        const rendered r7 = render(c.bits, 7, 2);
        EXPECT_EQ(r7.text, c.width7);
        EXPECT_EQ(r7.st, c.status7);
        const rendered r8 = render(c.bits, 8, 2);
        EXPECT_EQ(r8.text, c.width8);
        EXPECT_EQ(r8.st, c.status8);
    }
}

// ---------------------------------------------------------------------------------------------
// Layout rules beyond the dialog's fields.

struct layout_case {
    const char* fault;
    std::uint32_t bits;
    int w;
    int d;
    std::uint32_t options;
    // A std::string rather than a char pointer, because the wide rows build their text from
    // blanks() and zeros().
    std::string expected;
    field_status st;
    // Power of ten applied to the value before layout: 1.5 with scale 1 prints as 15.00, with -1
    // as 0.15. Rows that leave it out get 0.
    int scale = 0;
};

// The wide rows are counted to the exact position. The largest float has 39 integer digits, so
// with the point and two decimals it needs 42 positions and fails at 41. The exponent form needs d
// + 5 positions without its leading zero: for d = 30 that is 35, so width 35 fits, 34 overflows,
// and 36 or more gains the zero. NaN and infinity keep their own status even when the field is too
// narrow and holds asterisks.
const layout_case k_layout_cases[] = {
    // Plus sign.
    {"plus sign on a positive value", 0x414570A4u /* 12.34 */, 7, 2, k_plus, " +12.34", k_ok},
    {"plus sign below one keeps the zero", 0x3F000000u /* 0.5 */, 7, 2, k_plus, "  +0.50", k_ok},
    {"plus sign on zero", 0x00000000u, 7, 2, k_plus, "  +0.00", k_ok},
    {"plus sign on a negative rounding to zero", 0xBB83126Fu /* -0.004 */, 7, 2, k_plus, "  +0.00",
     k_ok},
    {"minus wins over the plus sign", 0xBF000000u /* -0.5 */, 7, 2, k_plus, "  -0.50", k_ok},
    {"plus sign counts against the width", 0x461C3FFAu /* 9999.994 */, 7, 2, k_plus, "*******",
     k_overflow},
    // w == d + 2: the sign takes the leading zero's position.
    {"w = d+2 negative drops the zero", 0xBF000000u /* -0.5 */, 4, 2, k_plain, "-.50", k_ok},
    {"w = d+2 positive keeps the zero", 0x3F000000u /* 0.5 */, 4, 2, k_plain, "0.50", k_ok},
    {"w = d+2 plus sign drops the zero", 0x3F000000u /* 0.5 */, 4, 2, k_plus, "+.50", k_ok},
    {"w = d+2 negative rounding to zero", 0xBB83126Fu /* -0.004 */, 4, 2, k_plain, "0.00", k_ok},
    // w <= d + 1: no leading zero.
    {"w = d+1 has no leading zero", 0x3F000000u /* 0.5 */, 3, 2, k_plain, ".50", k_ok},
    {"w = d+1 tie still to even", 0x3E000000u /* 0.125 */, 3, 2, k_plain, ".12", k_ok},
    {"w = d+1 zero", 0x80000000u, 3, 2, k_plain, ".00", k_ok},
    {"w = d+1 negative has no room", 0xBF000000u /* -0.5 */, 3, 2, k_plain, "***", k_overflow},
    {"w = d+1 integer digit has no room", 0x3FC00000u /* 1.5 */, 3, 2, k_plain, "***", k_overflow},
    {"decimals alone exceed the width", 0x3F000000u /* 0.5 */, 2, 2, k_plain, "**", k_overflow},
    // d = 0.
    {"d=0 tie to even down", 0x40200000u /* 2.5 */, 5, 0, k_plain, "   2.", k_ok},
    {"d=0 tie to even up", 0x40600000u /* 3.5 */, 5, 0, k_plain, "   4.", k_ok},
    {"d=0 half with no digit kept rounds to zero", 0x3F000000u /* 0.5 */, 5, 0, k_plain, "   0.",
     k_ok},
    {"d=0 carry from no digit", 0x3F333333u /* 0.7 */, 5, 0, k_plain, "   1.", k_ok},
    {"d=0 negative rounding to zero", 0xBECCCCCDu /* -0.4 */, 5, 0, k_plain, "   0.", k_ok},
    {"d=0 negative carry", 0xBF19999Au /* -0.6 */, 5, 0, k_plain, "  -1.", k_ok},
    {"d=0 in one position", 0x3F000000u /* 0.5 */, 1, 0, k_plain, ".", k_ok},
    // Tie one place further down.
    {"tie at the second decimal", 0x3D800000u /* 0.0625 */, 7, 2, k_plain, "   0.06", k_ok},
    // Large widths and decimals: exact digits, no buffer limit.
    {"many decimals of 0.1", 0x3DCCCCCDu, 80, 60, k_plain,
     blanks(18) + "0.100000001490116119384765625" + zeros(33), k_ok},
    {"subnormal with enough decimals shows its digits", 0x000116C2u /* 1.0E-40 */, 80, 60, k_plain,
     blanks(18) + "0." + zeros(40) + "99999461011147595815", k_ok},
    {"smallest subnormal, every digit", k_smallest_bits, 160, 150, k_plain,
     blanks(8) + "0." + zeros(44) +
         "1401298464324817070923729583289916131280261941876515771757068283889791082685860601486"
         "63818836212158203125" +
         "0",
     k_ok},
    {"largest float, every integer digit", k_largest_bits, 50, 2, k_plain,
     blanks(8) + "340282346638528859811704183484516925440.00", k_ok},
    {"largest float does not fit", k_largest_bits, 41, 2, k_plain, std::string(41, '*'),
     k_overflow},
    // Subnormals rounding to zero: exponent form at any width.
    {"subnormal exponent form, wide", 0x000116C2u, 50, 30, k_plain,
     blanks(14) + "0." + zeros(30) + "E+00", k_ok},
    {"subnormal exponent form without the zero", 0x000116C2u, 35, 30, k_plain,
     "." + zeros(30) + "E+00", k_ok},
    {"subnormal exponent form too narrow", 0x000116C2u, 34, 30, k_plain, std::string(34, '*'),
     k_overflow},
    {"negative subnormal has no minus", 0x800116C2u, 8, 2, k_plain, "0.00E+00", k_ok},
    {"subnormal ignores the plus sign", 0x000116C2u, 9, 2, k_plus, " 0.00E+00", k_ok},
    // NaN and infinity.
    {"NaN fits in four", k_nan_bits, 4, 2, k_plain, " NaN", field_status::nan_text},
    {"NaN with the sign bit set shows no sign", 0xFFC00001u, 6, 2, k_plain, " NaN  ",
     field_status::nan_text},
    {"NaN too narrow keeps its status", k_nan_bits, 3, 2, k_plain, "***", field_status::nan_text},
    {"infinity fits in nine", k_infinity_bits, 9, 2, k_plain, " Infinity",
     field_status::infinity_text},
    {"negative infinity fits in ten", k_negative_infinity_bits, 12, 2, k_plain, " -Infinity  ",
     field_status::infinity_text},
    {"negative infinity too narrow", k_negative_infinity_bits, 9, 2, k_plain, "*********",
     field_status::infinity_text},
    // Scale factor, applied in single precision.
    {"scale factor one", 0x3FC00000u /* 1.5 */, 7, 2, k_plain, "  15.00", k_ok, 1},
    {"scale factor minus one", 0x3FC00000u /* 1.5 */, 7, 2, k_plain, "   0.15", k_ok, -1},
    {"huge scale factor reaches infinity", 0x3FC00000u, 7, 2, k_plain, "*******",
     field_status::infinity_text, INT_MAX},
    {"most negative scale factor reaches zero", 0x3FC00000u, 7, 2, k_plain, "   0.00", k_ok,
     INT_MIN},
};

TEST(FixedField, LayoutRules) {
    for (const layout_case& c : k_layout_cases) {
        SCOPED_TRACE(c.fault);
        const rendered r = render(c.bits, c.w, c.d, c.options, c.scale);
        EXPECT_EQ(r.text, c.expected);
        EXPECT_EQ(r.st, c.st);
    }
}

// ---------------------------------------------------------------------------------------------
// Nothing outside dest[0..w) is written, and every position inside is.

struct guard_case {
    const char* fault;
    std::uint32_t bits;
    int w;
    int d;
};

// The rows reach different ways of filling a field: digits, asterisks, a carry, the special texts,
// the exponent form, long runs of padding, and a decimal count far larger than the width.
const guard_case k_guard_cases[] = {
    {"ordinary", 0x414570A4u, 7, 2},
    {"asterisks", 0x501502F9u, 7, 2},
    {"carry at the width", 0x461C3FFBu, 8, 2},
    {"NaN", k_nan_bits, 7, 2},
    {"infinity", k_infinity_bits, 12, 2},
    {"subnormal", 0x000116C2u, 8, 2},
    {"one position", 0x3F000000u, 1, 0},
    {"wide field of a tiny value", k_smallest_bits, 300, 200},
    {"wide field of the largest value", k_largest_bits, 300, 250},
    {"decimals beyond the width", 0x3F000000u, 5, 1000},
};

// Places the field between two margins filled with a marker byte and looks afterwards at which
// bytes changed. This catches a write past either end as well as a position inside that was
// skipped.
TEST(FixedField, WritesExactlyTheField) {
    constexpr int k_guard = 32;
    // Must be a character the field never prints, or a written position would look untouched.
    constexpr char k_untouched = '\x7F';
    for (const guard_case& c : k_guard_cases) {
        SCOPED_TRACE(c.fault);
        // Has 32 marker bytes on each side of the field, so a width of 7 gives 71 bytes with the
        // field at indexes 32 to 38.
        std::vector<char> memory(static_cast<std::size_t>(c.w + 2 * k_guard), k_untouched);
        cvt_ieee_s_to_text_ex(std::bit_cast<float>(c.bits), c.w, c.d, 0, k_plain,
                              memory.data() + k_guard);
        for (int i = 0; i < static_cast<int>(memory.size()); ++i) {
            const bool inside = i >= k_guard && i < k_guard + c.w;
            // Checks both directions at once: outside the field the marker must survive, inside it
            // must be gone. The reported position counts from the field's start, so -1 is the byte
            // just before it.
            EXPECT_EQ(memory[i] == k_untouched, !inside) << "position " << i - k_guard;
        }
    }
}

// Widths of zero and below give overflow and touch no memory. The pointer is to the middle of the
// array, so a stray write on either side would change the letters.
TEST(FixedField, EmptyFieldWritesNothing) {
    char memory[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(cvt_ieee_s_to_text_ex(1.0f, 0, 2, 0, k_plain, memory + 2), k_overflow);
    EXPECT_EQ(cvt_ieee_s_to_text_ex(1.0f, -5, 2, 0, k_plain, memory + 2), k_overflow);
    EXPECT_EQ(std::string(memory, 4), "abcd");
}

// ---------------------------------------------------------------------------------------------
// The digit layer.

struct digit_case {
    const char* fault;
    std::uint32_t bits;
    // Limit on significant digits, separate from the decimals in d; whichever cuts first decides
    // where the value is rounded.
    int max_digits;
    int d;
    // Length of the buffer, which limits the digits too: 12.34 allowed seven digits but given
    // three characters yields "123".
    int capacity;
    const char* digits;
    // Place of the decimal point counted from the first digit, so the value reads 0.DIGITS times
    // ten to this power. "1234" with 2 is 12.34, and "6" with -1 is 0.06. It is compared only for
    // ordinary results.
    int exponent;
    digit_status st;
};

constexpr digit_status k_ordinary = digit_status::ordinary;

const digit_case k_digit_cases[] = {
    {"integer and decimals", 0x414570A4u /* 12.34 */, 7, 2, 16, "1234", 2, k_ordinary},
    {"carry adds a digit and raises R", 0x411FEF9Eu /* 9.996 */, 7, 2, 16, "1000", 2, k_ordinary},
    {"9.995 is stored below the tie", 0x411FEB85u /* 9.99499989 */, 7, 2, 16, "999", 1, k_ordinary},
    {"carry from below one", 0x3F7EB852u /* 0.995 */, 7, 2, 16, "100", 1, k_ordinary},
    {"tie to even at R = 0", 0x3E000000u /* 0.125 */, 7, 2, 16, "12", 0, k_ordinary},
    {"negative R", 0x3D800000u /* 0.0625 */, 7, 2, 16, "6", -1, k_ordinary},
    {"carry from no digit", 0xBBC49BA6u /* -0.006 */, 7, 2, 16, "1", -1, k_ordinary},
    {"below half of the last place", 0xBB83126Fu /* -0.004 */, 7, 2, 16, "", 0, digit_status::zero},
    {"far below the last place", 0x000116C2u /* 1.0E-40 */, 7, 2, 16, "", 0, digit_status::zero},
    {"zero", 0x00000000u, 7, 2, 16, "", 0, digit_status::zero},
    {"capped at the maximum, rounded there", 0x4CEB79A3u /* 123456792 */, 7, 2, 16, "1234568", 9,
     k_ordinary},
    {"capped without rounding", 0x497423F8u /* 999999.5 */, 7, 2, 16, "9999995", 6, k_ordinary},
    {"capped tie carries, still at most the maximum", 0x497423F8u /* 999999.5 */, 6, 2, 16,
     "100000", 7, k_ordinary},
    // One scaling by an inexact 10^-5 lands just above these ties; the digits must not.
    {"capped tie past an inexact scaling", 0x49989680u /* 1250000 */, 2, 2, 16, "12", 7,
     k_ordinary},
    {"capped tie past an inexact scaling, one digit", 0x491EB100u /* 650000 */, 1, 2, 16, "6", 6,
     k_ordinary},
    {"largest float capped", k_largest_bits, 7, 2, 16, "3402823", 39, k_ordinary},
    {"capped by the buffer like by the maximum", 0x414570A4u /* 12.34 */, 7, 2, 3, "123", 2,
     k_ordinary},
    {"every digit of the smallest subnormal", k_smallest_bits, 200, 150, 200,
     "1401298464324817070923729583289916131280261941876515771757068283889791082685860601486638"
     "188362121582031250",
     -44, k_ordinary},
    {"NaN text", k_nan_bits, 7, 2, 16, "NaN", 0, digit_status::nan},
    {"infinity text", k_negative_infinity_bits, 7, 2, 16, "Infinity", 0, digit_status::infinity},
};

TEST(DigitLayer, DigitsExponentAndStatus) {
    constexpr int k_guard = 8;
    constexpr char k_untouched = '\x7F';
    for (const digit_case& c : k_digit_cases) {
        SCOPED_TRACE(c.fault);
        std::vector<char> memory(static_cast<std::size_t>(c.capacity + 2 * k_guard), k_untouched);
        char* buffer = memory.data() + k_guard;
        const digit_record r = cvtas_s_to_a(c.bits, c.max_digits, c.d, buffer, c.capacity);
        EXPECT_EQ(r.st, c.st);
        // The sign comes straight from the top bit, even when the digits round to zero or the
        // value is infinite. Dropping the minus from a zero is left to the layout.
        EXPECT_EQ(r.negative, (c.bits >> 31) != 0);
        ASSERT_GE(r.first, 0);
        // These two are ASSERTs because the next line reads this range; a bad range has to end the
        // test before it is used.
        ASSERT_LE(r.first + r.count, c.capacity);
        EXPECT_EQ(std::string(buffer + r.first, static_cast<std::size_t>(r.count)), c.digits);
        if (c.st == k_ordinary) {
            EXPECT_EQ(r.exponent, c.exponent);
        }
        // Starts at a negative index on purpose: buffer points eight bytes into memory, so the
        // margins on both sides can be read.
        for (int i = -k_guard; i < c.capacity + k_guard; ++i) {
            const bool digit = i >= r.first && i < r.first + r.count;
            if (i < 0 || i >= c.capacity) {
                EXPECT_EQ(buffer[i], k_untouched) << "outside the buffer at " << i;
            } else if (!digit) {
                // Unused positions inside the buffer must hold '0', which lets a caller read
                // padding zeros on either side of the digits. For a zero result the count is 0 and
                // the whole buffer is checked this way.
                EXPECT_EQ(buffer[i], '0') << "around the digits at " << i;
            }
        }
    }
}

// Leading zeros of a value below 0.1 are there to read before the first digit.
TEST(DigitLayer, LeadingZerosStandBeforeTheFirstDigit) {
    char buffer[16];
    // 0.006 at four decimals has the digits "60" and exponent -2. Starting two places before the
    // first digit therefore reads "0060", the four decimals in order.
    const digit_record r = cvtas_s_to_a(0x3BC49BA6u /* 0.006 */, 7, 4, buffer, 16);
    ASSERT_EQ(r.exponent, -2);
    // Keeps the pointer below inside the buffer, since it steps back two places from the first
    // digit.
    ASSERT_GE(r.first, 2);
    EXPECT_EQ(std::string(buffer + r.first + r.exponent, 4), "0060");
}

// Rounding is the field's own rule: the processor's rounding mode must not leak into it.
TEST(FixedField, IgnoresProcessorRoundingMode) {
    // The rounding mode belongs to the running thread and would carry over into later tests, so it
    // is put back at the end.
    const int saved = std::fegetround();
    // Rounding to nearest is not listed because it is the mode a program starts in, and the other
    // tests run under it.
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const dialog_case& c : k_dialog_cases) {
            SCOPED_TRACE(c.fault);
            EXPECT_EQ(render(c.bits, 7, 2).text, c.width7);
            EXPECT_EQ(render(c.bits, 8, 2).text, c.width8);
        }
        // These two use long integer parts, where any inexact floating-point step would show the
        // changed mode in the printed digits.
        EXPECT_EQ(render(0x501502F9u /* 1.0E10 */, 14, 1).text, " 10000000000.0");
        EXPECT_EQ(render(0x7149F2CAu /* 1.0E30 */, 40, 6).text,
                  "  1000000015047466219876688855040.000000");
        for (const digit_case& c : k_digit_cases) {
            SCOPED_TRACE(c.fault);
            // Larger than the largest capacity in the table, which is 200.
            char buffer[256];
            const digit_record r = cvtas_s_to_a(c.bits, c.max_digits, c.d, buffer, c.capacity);
            EXPECT_EQ(std::string(buffer + r.first, static_cast<std::size_t>(r.count)), c.digits);
        }
    }
    std::fesetround(saved);
}

// ---------------------------------------------------------------------------------------------
// Differential checks against the C library's exact conversions (glibc prints the exact
// decimal expansion and rounds ties to even).

struct reference_digits {
    std::string digits; // empty: rounds to zero
    int exponent;
};

// The digits of |v| rounded at d decimals, from "%.*f".
reference_digits fixed_reference(float v, int d) {
    constexpr int k_integer_room = 64; // 39 integer digits, the sign, the point
    std::vector<char> text(static_cast<std::size_t>(k_integer_room + d));
    // Widening a float to double is exact, so the library rounds the same value the digit layer
    // was given.
    std::snprintf(text.data(), text.size(), "%.*f", d, static_cast<double>(v));
    std::string s(text.data());
    if (s[0] == '-') {
        s.erase(0, 1);
    }
    const std::size_t point = s.find('.');
    // With d = 0 no point is printed, and the whole string is the integer part.
    const int integer_digits = static_cast<int>(point == std::string::npos ? s.size() : point);
    if (point != std::string::npos) {
        s.erase(point, 1);
    }
    const std::size_t nonzero = s.find_first_not_of('0');
    if (nonzero == std::string::npos) {
        return {"", 0};
    }
    return {s.substr(nonzero), integer_digits - static_cast<int>(nonzero)};
}

// The first n significant digits of |v|, rounded, from "%.*e".
reference_digits significant_reference(float v, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", n - 1, static_cast<double>(v));
    std::string s(text[0] == '-' ? text + 1 : text);
    const std::size_t e = s.find('e');
    // One more than the printed exponent, because "%e" puts the point after the first digit and
    // this convention puts it before.
    const int exponent = std::stoi(s.substr(e + 1)) + 1;
    s.erase(e);
    // With n = 1 there is no point to remove.
    if (s.size() > 1) {
        s.erase(1, 1);
    }
    return {s, exponent};
}

// A fixed linear congruential sequence: the same patterns on every run.
struct sequence {
    static constexpr std::uint64_t k_multiplier = 6364136223846793005ull;
    static constexpr std::uint64_t k_increment = 1442695040888963407ull;
    std::uint64_t state;
    std::uint32_t next() {
        // Unsigned overflow wraps, which supplies the modulus of 2^64.
        state = state * k_multiplier + k_increment;
        // Takes the upper half because the low bits of a generator with a power-of-two modulus
        // repeat after short periods.
        return static_cast<std::uint32_t>(state >> 32);
    }
};

// Finite patterns of every magnitude, and exact binary fractions, which produce exact ties.
std::vector<std::uint32_t> differential_patterns() {
    constexpr int k_random_patterns = 3000;
    constexpr int k_tie_patterns = 1000;
    constexpr int k_tie_units_bits = 12;
    constexpr int k_tie_max_shift = 30;
    std::vector<std::uint32_t> patterns;
    sequence s{0xF1E1Du};
    while (static_cast<int>(patterns.size()) < k_random_patterns) {
        const std::uint32_t bits = s.next();
        // Drops NaN, infinity and both zeros. Negative values and subnormals stay in.
        if ((bits & k_exponent_mask) != k_exponent_mask && (bits & k_magnitude_mask) != 0) {
            patterns.push_back(bits);
        }
    }
    for (int i = 0; i < k_tie_patterns; ++i) {
        const std::uint32_t units = 1 + s.next() % ((1u << k_tie_units_bits) - 1);
        const int shift = 1 + static_cast<int>(s.next() % k_tie_max_shift);
        // The division is exact: units has at most 12 bits and the divisor is a power of two no
        // larger than 2^30. 5 / 2 gives 2.5, a tie at no decimals, and 1 / 8 gives 0.125, a tie at
        // two.
        const float v = static_cast<float>(units) / static_cast<float>(1u << shift);
        patterns.push_back(std::bit_cast<std::uint32_t>(v));
    }
    return patterns;
}

TEST(DigitLayer, MatchesExactExpansionAtEveryPrecision) {
    constexpr int k_decimals[] = {0, 1, 2, 3, 5, 8, 12, 13, 17, 22, 23, 30, 45, 60, 100, 150};
    // Neither limit may cut the digits here: the longest result has 39 integer digits and 150
    // decimals, well under 400. At 150 decimals any finite float is complete, since the smallest
    // subnormal, 2^-149, ends at the 149th.
    constexpr int k_uncapped = 400;
    std::vector<char> buffer(k_uncapped);
    int mismatches = 0;
    for (const std::uint32_t bits : differential_patterns()) {
        const float v = std::bit_cast<float>(bits);
        for (const int d : k_decimals) {
            const reference_digits want = fixed_reference(v, d);
            const digit_record r = cvtas_s_to_a(bits, k_uncapped, d, buffer.data(), k_uncapped);
            const std::string got(buffer.data() + r.first, static_cast<std::size_t>(r.count));
            // An empty reference means the value rounds to zero, and then only the status is
            // compared, because the exponent has no meaning.
            const bool same = want.digits.empty()
                                  ? r.st == digit_status::zero
                                  : r.st == digit_status::ordinary && got == want.digits &&
                                        r.exponent == want.exponent;
            // Each mismatch is counted but only the first five are printed, so a broad failure
            // stays readable.
            if (!same && ++mismatches <= 5) {
                ADD_FAILURE() << std::hex << "bits 0x" << bits << std::dec << " d=" << d << ": got "
                              << got << " R=" << r.exponent << ", want " << want.digits
                              << " R=" << want.exponent;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// With fewer digits allowed than the value has, the digits are rounded at the last one kept.
TEST(DigitLayer, CappedDigitsRoundAtTheMaximum) {
    constexpr int k_decimals = 2;
    constexpr int k_maxima[] = {1, 2, 3, 5, 7, 8, 12, 19, 20, 25};
    constexpr int k_capacity = 64;
    char buffer[k_capacity];
    int mismatches = 0;
    int capped = 0;
    for (const std::uint32_t bits : differential_patterns()) {
        const float v = std::bit_cast<float>(bits);
        const reference_digits full = fixed_reference(v, k_decimals);
        for (const int max_digits : k_maxima) {
            // When the value has no more digits than allowed, the decimals decide the rounding and
            // the test above covers it.
            if (static_cast<int>(full.digits.size()) <= max_digits) {
                continue;
            }
            ++capped;
            // Made from the value itself, not by shortening full.digits, which would round twice:
            // 1.496 becomes 1.50 at two decimals and then 2 at one digit, while rounding once
            // gives 1.
            const reference_digits want = significant_reference(v, max_digits);
            const digit_record r = cvtas_s_to_a(bits, max_digits, k_decimals, buffer, k_capacity);
            const std::string got(buffer + r.first, static_cast<std::size_t>(r.count));
            if ((got != want.digits || r.exponent != want.exponent) && ++mismatches <= 5) {
                ADD_FAILURE() << std::hex << "bits 0x" << bits << std::dec << " max=" << max_digits
                              << ": got " << got << " R=" << r.exponent << ", want " << want.digits
                              << " R=" << want.exponent;
            }
        }
    }
    // Keeps the test from passing with hardly anything compared, should the patterns or the skip
    // condition change.
    EXPECT_GT(capped, 1000);
    EXPECT_EQ(mismatches, 0);
}

// The field at widths and decimals the dialog does not use, against a layout built from "%.*f".
std::string reference_field(float v, int w, int d, bool plus) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const reference_digits r = fixed_reference(v, d);
    // A negative value that rounds to zero loses its minus; with the plus option it gets a plus
    // instead.
    const bool minus = (bits >> 31) != 0 && !r.digits.empty();
    const bool sign = minus || plus;
    const int exponent = r.digits.empty() ? 0 : r.exponent;
    std::string body;
    if (exponent > 0) {
        body = r.digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
               r.digits.substr(static_cast<std::size_t>(exponent));
    } else {
        body = std::string(".").append(zeros(-exponent)).append(r.digits);
        // Only a zero is lengthened here, from "." to the point and d zeros. Other values already
        // have d decimals: 0.0625 at d = 2 gives ".0" and "6".
        body.resize(static_cast<std::size_t>(d + 1), '0');
        // The leading zero is printed only if the sign still has room. With d = 2 and w = 4, 0.5
        // gives "0.50" but -0.5 gives "-.50".
        if (w >= d + 3 || (w == d + 2 && !sign)) {
            body = "0" + body;
        }
    }
    if (sign) {
        body = (minus ? "-" : "+") + body;
    }
    // Leaves out the leading zero, which is optional and can never cause overflow. For -1000.00 it
    // is two decimals, the point, the sign and four integer digits, which makes 8.
    const int needed = d + 1 + (sign ? 1 : 0) + (exponent > 0 ? exponent : 0);
    if (needed > w) {
        return std::string(static_cast<std::size_t>(w), '*');
    }
    return blanks(w - static_cast<int>(body.size())) + body;
}

TEST(FixedField, MatchesReferenceLayoutAtOtherWidths) {
    // Widths 7 and 8 are left to the dialog table.
    constexpr int k_widths[] = {1, 2, 3, 4, 5, 6, 9, 12, 20};
    constexpr int k_decimals[] = {0, 1, 2, 3, 4};
    int mismatches = 0;
    for (const std::uint32_t bits : differential_patterns()) {
        if ((bits & k_exponent_mask) == 0) {
            continue; // subnormals have their own layout
        }
        const float v = std::bit_cast<float>(bits);
        for (const int w : k_widths) {
            for (const int d : k_decimals) {
                for (const bool plus : {false, true}) {
                    // With d at or above w the point and decimals alone are too wide, so the
                    // answer is asterisks whatever the value.
                    const std::string want = d < w ? reference_field(v, w, d, plus)
                                                   : std::string(static_cast<std::size_t>(w), '*');
                    const rendered got = render(bits, w, d, plus ? k_plus : k_plain);
                    const bool stars = want.find('*') != std::string::npos;
                    // The status must agree in both directions: overflow exactly when the expected
                    // field is asterisks. No NaN or infinity is among the patterns, so asterisks
                    // have no other cause here.
                    if ((got.text != want || (got.st == k_overflow) != stars) &&
                        ++mismatches <= 5) {
                        ADD_FAILURE() << std::hex << "bits 0x" << bits << std::dec << " w=" << w
                                      << " d=" << d << " plus=" << plus << ": got \"" << got.text
                                      << "\", want \"" << want << "\"";
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace omnidir
