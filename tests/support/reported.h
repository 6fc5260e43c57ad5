// A gtest fixture for the input tests that end a run with a report: the traceback is turned off,
// so that standard error holds exactly the report lines, and the variable is unset afterwards.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace omnidir::fake {

class reported : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("FOR_DISABLE_STACK_TRACE", "1", 1); }
    void TearDown() override { ::unsetenv("FOR_DISABLE_STACK_TRACE"); }
};

} // namespace omnidir::fake
