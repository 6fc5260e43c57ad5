// One value given as a lone token, read as the free-form statement reads a real item: the bits or
// the failure, and, for every token the statement takes, the same bits the statement stores.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "numbers/real_token.h"
#include "tests/support/dialog_reads.h"
#include "tests/support/fake_system.h"

namespace omnidir {
namespace {

struct token_case {
    const char* name;
    std::string_view token;
    std::uint32_t bits; // the value read; ignored for a syntax error
    status st;
};

constexpr status k_ok = status::ok;
constexpr status k_syntax = status::list_directed_syntax;
constexpr status k_conversion = status::input_conversion_error;

const token_case k_token_cases[] = {
    {"whole_number", "30", 0x41F00000, k_ok},
    {"tenth", "0.1", 0x3DCCCCCD, k_ok},
    {"point_first", "+.5", 0x3F000000, k_ok},
    {"signed_exponent", "-1.5e+1", 0xC1700000, k_ok},
    {"exponent_d", "1d2", 0x42C80000, k_ok},
    {"exponent_q", "1q2", 0x42C80000, k_ok},
    {"sign_starts_exponent", "1+2", 0x42C80000, k_ok},
    {"letter_without_exponent", "1e", 0x3F800000, k_ok},
    {"underflow_is_zero", "1e-50", 0x00000000, k_ok},
    {"negative_zero", "-0", 0x80000000, k_ok},
    {"largest_accepted_beamwidth", "370.3703308105469", 0x43B92F67, k_ok},
    {"smallest_subnormal", "1e-45", 0x00000001, k_ok},
    {"overflow_stores_infinity", "1e39", 0x7F800000, k_conversion},
    {"characters_after_number", "15e3.2", 0x00000000, k_conversion},
    {"sign_after_exponent_digit", "1e2+3", 0x00000000, k_conversion},
    // What the statement takes as another kind of value is no number here.
    {"logical_letter", "T", 0, k_syntax},
    {"logical_with_point", ".true.", 0, k_syntax},
    {"repeat_form", "2*45", 0, k_syntax},
    {"quoted", "'30'", 0, k_syntax},
    {"pair", "(30,2)", 0, k_syntax},
    {"slash_after_value", "30/", 0, k_syntax},
    {"separator_inside", "30 90", 0, k_syntax},
    {"letters", "abc", 0, k_syntax},
    {"second_point", "1.2.3", 0, k_syntax},
    {"second_exponent", "1e5e5", 0, k_syntax},
    {"sign_without_digit", "5-", 0, k_syntax},
    {"point_alone", ".", 0, k_syntax},
    {"empty", "", 0, k_syntax},
};

class LoneToken : public ::testing::TestWithParam<token_case> {
  protected:
    void SetUp() override { setenv("FOR_DISABLE_STACK_TRACE", "1", 1); }
    void TearDown() override { unsetenv("FOR_DISABLE_STACK_TRACE"); }
};

TEST_P(LoneToken, ReadsAsTheStatementReadsItsFirstItem) {
    const token_case& c = GetParam();
    const real_token r = read_real_token(c.token);
    ASSERT_EQ(r.st, c.st);
    if (c.st == k_syntax)
        return;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.value), c.bits) << std::hex;

    // The same token as the beamwidth of the dialog's statement stores the same bits.
    fake::system sys(fake::source_kind::regular_file, std::string(c.token) + " 1\n");
    float beamw = 0.0f, theta = 0.0f;
    fake::run([&] { fake::read_pair(beamw, theta); });
    EXPECT_EQ(std::bit_cast<std::uint32_t>(beamw), c.bits) << std::hex;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoneToken, ::testing::ValuesIn(k_token_cases),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace omnidir
