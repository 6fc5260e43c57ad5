// Start-up services that a test can run in place: the division check's verdict, the
// reentrancy mode and the debugger detection behind FOR__IS_DEBUGGER_PRESENT.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "runtime/startup.h"
#include "tests/support/sandbox.h"

namespace omnidir {
namespace {

using fake::run;
using fake::sandbox;

class DivisionCheck : public sandbox {};

TEST_F(DivisionCheck, CorrectDividerIsSilent) {
    EXPECT_FALSE(run([] { for_check_flawed_pentium(); }));
    EXPECT_FALSE(run([] { judge_division_check(0.0); }));
    EXPECT_FALSE(run([] { judge_division_check(-0.0); }));
    EXPECT_TRUE(err().empty());
}

TEST_F(DivisionCheck, FlawedDividerEndsTheRunWith201) {
    const auto ended = run([] { judge_division_check(256.0); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0xC00000C9u);
    EXPECT_EQ(err(), "forrtl: severe (201): Intel Pentium fdiv flaw detected, please update "
                     "the processor\r\r\n");
}

TEST_F(DivisionCheck, RunFlawedPentiumLetsAFlawedDividerRun) {
    set_env("FOR_RUN_FLAWED_PENTIUM", "yes");
    EXPECT_FALSE(run([] { judge_division_check(256.0); }));
    EXPECT_TRUE(err().empty());
}

TEST(Reentrancy, AnyModeButThreeIsNone) {
    const std::int32_t three = 3;
    const std::int32_t one = 1;
    const std::int32_t zero = 0;
    EXPECT_EQ(for_set_reentrancy(&three), 0);
    EXPECT_EQ(for_set_reentrancy(&one), 3); // the previous mode
    EXPECT_EQ(for_set_reentrancy(&zero), 0);
    EXPECT_EQ(for_set_reentrancy(nullptr), 0);
}

TEST(TracerPid, ReadFromTheStatusText) {
    const struct {
        const char* text;
        long pid;
    } cases[] = {
        {"Name:\tomnidir\nState:\tS (sleeping)\nTracerPid:\t0\nUid:\t0\n", 0},
        {"Name:\tomnidir\nTracerPid:\t4242\nUid:\t0\n", 4242},
        {"TracerPid:   17", 17},                        // first line, no line end after it
        {"Name:\tXTracerPid:\t99\nTracerPid:\t5\n", 5}, // a key inside another line is no key
        {"Name:\tomnidir\n", 0},                        // no such field
        {"TracerPid:\t99999999999999999999\n", 0},      // not a process number
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::tracer_pid_in(c.text), c.pid) << c.text;
}

TEST(TracerPid, AttachedAgreesWithTheProcessStatus) {
    std::ifstream f("/proc/self/status");
    std::ostringstream text;
    text << f.rdbuf();
    EXPECT_EQ(platform::tracer_attached(), platform::tracer_pid_in(text.str()) > 0);
}

} // namespace
} // namespace omnidir
