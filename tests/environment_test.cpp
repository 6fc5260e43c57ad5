// The switch rule shared by every environment switch: set when the value begins with t, T, y
// or Y, or is a decimal number (digits only) other than zero.
#include <cstdlib>

#include <gtest/gtest.h>

#include "runtime/environment.h"

namespace omnidir {
namespace {

struct switch_case {
    const char* value;
    bool set;
};

class SwitchValue : public ::testing::TestWithParam<switch_case> {};

TEST_P(SwitchValue, FollowsTheSwitchRule) {
    EXPECT_EQ(switch_value_set(GetParam().value), GetParam().set)
        << "value \"" << (GetParam().value ? GetParam().value : "(unset)") << "\"";
}

INSTANTIATE_TEST_SUITE_P(SetValues, SwitchValue,
                         ::testing::Values(switch_case{"yes", true}, switch_case{"TRUE", true},
                                           switch_case{"t", true}, switch_case{"T", true},
                                           switch_case{"y", true}, switch_case{"Yes", true},
                                           switch_case{"1", true}, switch_case{"007", true},
                                           switch_case{"10", true},
                                           switch_case{"true but more", true}));

// Cases named by the mistake each guards: a reader that takes any digit, any leading number,
// or any non-empty value as set.
INSTANTIATE_TEST_SUITE_P(UnsetValues, SwitchValue,
                         ::testing::Values(switch_case{nullptr, false}, switch_case{"", false},
                                           switch_case{"0", false}, switch_case{"000", false},
                                           switch_case{"no", false}, switch_case{"false", false},
                                           switch_case{"1a", false}, switch_case{" 1", false},
                                           switch_case{"-1", false}, switch_case{"+1", false},
                                           switch_case{"on", false}));

TEST(EnvironmentSwitch, ReadsTheVariableByName) {
    constexpr const char* k_name = "OMNIDIR_TEST_SWITCH";
    ::unsetenv(k_name);
    EXPECT_FALSE(for_check_env_name(k_name));
    ::setenv(k_name, "007", 1);
    EXPECT_TRUE(for_check_env_name(k_name));
    ::setenv(k_name, "1a", 1);
    EXPECT_FALSE(for_check_env_name(k_name));
    ::unsetenv(k_name);
    EXPECT_FALSE(for_check_env_name(nullptr));
}

} // namespace
} // namespace omnidir
