// The free-form reader's short path for plain decimals against its general path: wherever the
// short path takes a token, the general scan must find the same token and the general conversion
// the same bits; where it declines, the general path is left to read it. Edge cases by name, every
// decimal of up to five digits with each sign, point and separator, and a strided sweep over
// nine-digit significands at every number of decimals.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "numbers/real_token.h"
#include "numbers/text_to_real.h"

namespace omnidir {
namespace {

// The general path's reading of the token at the start of `text`, or why it is not a plain one.
struct general_reading {
    bool plain_form; // well formed, no repeat, no exponent: the kind the short path may take
    std::size_t length;
    bool point;
    std::uint32_t bits;
    conversion_status st;
};

general_reading read_generally(std::string_view text) {
    const numeric_scan n = scan_numeric(text);
    general_reading g{n.well_formed && !n.repeat && !n.exponent, n.length, n.point, 0,
                      conversion_status::ok};
    if (!g.plain_form)
        return g;
    float value = 0.0f;
    g.st = convert_real(text.substr(0, n.length), n.point, value);
    g.bits = std::bit_cast<std::uint32_t>(value);
    return g;
}

// Returns whether the short path took the text; fails the test where it took it differently.
bool agrees(std::string_view text) {
    const plain_decimal d = scan_plain_decimal(text);
    if (d.length == 0)
        return false;
    const general_reading g = read_generally(text);
    EXPECT_TRUE(g.plain_form) << '"' << text << '"';
    EXPECT_EQ(d.length, g.length) << '"' << text << '"';
    EXPECT_EQ(d.point, g.point) << '"' << text << '"';
    EXPECT_EQ(g.st, conversion_status::ok) << '"' << text << '"';
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.value), g.bits) << std::hex << '"' << text << '"';
    return true;
}

struct edge_case {
    const char* name;
    std::string_view text;
    bool taken;
};

const edge_case k_edge_cases[] = {
    {"whole_number", "30", true},
    {"before_blank", "30 90", true},
    {"before_tab", "30\t90", true},
    {"before_comma", "30,90", true},
    {"decimals", "30.25", true},
    {"point_last", "5.", true},
    {"point_first", ".5", true},
    {"signed_point_first", "-.5", true},
    {"plus_sign", "+7", true},
    {"zero", "0", true},
    {"negative_zero", "-0", true},
    {"negative_zero_with_point", "-0.000", true},
    {"nine_significant_digits", "999999999", true},
    {"nine_significant_after_zeros", "0999999999", true},
    {"nineteen_digits", "0000000000000000001", true},
    {"nineteen_decimals", ".0000000000000000001", true},
    {"nine_significant_among_decimals", "0.000000000123456789", true},
    {"first_integer_single_cannot_hold", "16777217", true},
    {"tenth", "0.1", true},
    {"third", "0.333333333", true},
    {"cr_is_no_separator", "30\r", false},
    {"ten_significant_digits", "1000000000", false},
    {"trailing_zeros_are_significant", "1.000000000", false},
    {"twenty_digits", "00000000000000000001", false},
    {"twenty_decimals", ".00000000000000000001", false},
    {"exponent", "1e2", false},
    {"exponent_d", "1d2", false},
    {"sign_as_exponent", "1+2", false},
    {"repeat_form", "2*45", false},
    {"before_slash", "30/", false},
    {"before_right_parenthesis", "30)", false},
    {"second_point", "1.2.3", false},
    {"two_signs", "+-1", false},
    {"sign_alone", "-", false},
    {"point_alone", ".", false},
    {"sign_and_point", "-.", false},
    {"empty", "", false},
    {"logical", "T", false},
    {"logical_with_point", ".T.", false},
    {"letters_after_digits", "30x", false},
    {"blank_first", " 30", false},
};

class PlainDecimalEdge : public ::testing::TestWithParam<edge_case> {};

TEST_P(PlainDecimalEdge, TakenOnlyAsTheGeneralPathReadsIt) {
    const edge_case& c = GetParam();
    EXPECT_EQ(agrees(c.text), c.taken) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainDecimalEdge, ::testing::ValuesIn(k_edge_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// `digits` with the point `decimals` places from the end (none for -1), a sign and a separator.
std::string plain_text(std::string_view sign, const std::string& digits, int decimals,
                       std::string_view after) {
    std::string t(sign);
    if (decimals < 0) {
        t += digits;
    } else {
        const std::size_t split = digits.size() - static_cast<std::size_t>(decimals);
        t += digits.substr(0, split);
        t += '.';
        t += digits.substr(split);
    }
    t += after;
    return t;
}

TEST(PlainDecimal, EveryDecimalOfUpToFiveDigits) {
    long taken = 0;
    for (int width = 1; width <= 5; ++width) {
        int count = 1;
        for (int i = 0; i < width; ++i)
            count *= 10;
        for (int v = 0; v < count; ++v) {
            std::string digits = std::to_string(v);
            digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
            for (int decimals = -1; decimals <= width; ++decimals) {
                for (std::string_view sign : {"", "-", "+"}) {
                    for (std::string_view after : {"", " ", ","}) {
                        const std::string t = plain_text(sign, digits, decimals, after);
                        ASSERT_TRUE(agrees(t)) << '"' << t << '"';
                        ++taken;
                    }
                }
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(taken, 0);
}

TEST(PlainDecimal, StridedNineDigitSignificandsAtEveryScale) {
    // A prime stride visits every last digit and every leading digit; 0 and the largest
    // nine-digit value are added by hand.
    constexpr std::uint32_t k_stride = 9973;
    constexpr std::uint32_t k_largest = k_plain_significand_limit - 1;
    auto one_significand = [](std::uint32_t v) {
        const std::string plain = std::to_string(v);
        for (int decimals = -1; decimals <= k_plain_decimals_max; ++decimals) {
            std::string digits = plain;
            if (decimals > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
            for (std::string_view sign : {"", "-"}) {
                const std::string t = plain_text(sign, digits, decimals, " ");
                if (!agrees(t)) {
                    ADD_FAILURE() << "not taken: \"" << t << '"';
                    return false;
                }
            }
        }
        return !::testing::Test::HasFailure();
    };
    for (std::uint32_t v = 0; v < k_plain_significand_limit; v += k_stride) {
        if (!one_significand(v))
            return;
    }
    one_significand(k_largest);
}

TEST(PlainDecimal, ConversionMatchesTheGeneralOneAtItsLimits) {
    // The arithmetic alone, at the corners of the range it promises to cover.
    for (int decimals = 0; decimals <= k_plain_decimals_max; ++decimals) {
        for (std::uint32_t v : {0u, 1u, 5u, 16777217u, 999999999u}) {
            std::string digits = std::to_string(v);
            if (decimals > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
            for (bool negative : {false, true}) {
                const std::string t = plain_text(negative ? "-" : "", digits, decimals, "");
                float general = 0.0f;
                ASSERT_EQ(cvt_text_to_ieee_s(t, 0, 0, k_cvt_blank_is_zero, general),
                          conversion_status::ok);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(cvt_plain_decimal(v, decimals, negative)),
                          std::bit_cast<std::uint32_t>(general))
                    << '"' << t << '"';
            }
        }
    }
}

} // namespace
} // namespace omnidir
