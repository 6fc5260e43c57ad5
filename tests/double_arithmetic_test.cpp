// The processor's double arithmetic rounds each result once, to 53 bits, as the estimate's double
// steps assume: a unit that rounds first to a wider significand and then to a double's (the x87
// with its default precision control) rounds these two just below a halfway point to even.
#include <gtest/gtest.h>

namespace {

TEST(double_arithmetic, a_sum_just_above_halfway_rounds_up) {
    volatile double one = 1.0;
    volatile double small = 0x1.0000002p-53; // 2^-53 + 2^-80: just above half a unit of 1
    const double sum = one + small;
    EXPECT_EQ(sum, 1.0 + 0x1p-52);
}

TEST(double_arithmetic, a_product_just_above_halfway_rounds_up) {
    volatile double a = 1.0 + 0x1p-26;
    volatile double b = 1.0 - 0x1p-26 + 3 * 0x1p-53;
    const double product = a * b; // 1 + 2^-53 + 3 2^-79
    EXPECT_EQ(product, 1.0 + 0x1p-52);
}

} // namespace
