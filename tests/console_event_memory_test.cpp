// A console event whose report meets memory running out, in a helper process (each death test
// forks a child that starts the run-time, makes memory run out from the k-th allocation on and
// sends itself the event): the run ends with the event's report and status, never as
// insufficient memory. The event thread makes every allocation of the ending; the main thread
// waits, as in a read, with the run lock given up.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/signals.h"
#include "runtime/run_lock.h"
#include "runtime/startup.h"
#include "tests/support/failing_allocator.h"

namespace omnidir {
namespace {

struct event_case {
    platform::console_event event;
    const char* name;
    int status;
};

constexpr event_case k_events[] = {
    {platform::console_event::control_c, "control-C", 130},
    {platform::console_event::control_break, "control-BREAK", 1},
    {platform::console_event::window_close, "window-CLOSE", 2},
};

// More than the event thread's report and exit handling allocate: the last ones fail nothing.
constexpr std::size_t k_allocations_tried = 12;

[[noreturn]] void event_with_memory_gone_from(platform::console_event e, std::size_t k) {
    for (const char* name : {"FOR_DISABLE_STACK_TRACE", "FOR_DIAGNOSTIC_LOG_FILE", "FORT0",
                             "FOR_DISABLE_DIAGNOSTIC_DISPLAY", "FOR__IS_DEBUGGER_PRESENT"})
        ::unsetenv(name);
    static char program[] = "omnidir_tests";
    static char* argv[] = {program, nullptr};
    for_rtl_init_(1, argv);
    fake::count_allocations(k);
    platform::raise_console_event(e);
    blocking_call wait;
    platform::sleep_forever();
}

TEST(ConsoleEventMemory, TheEventEndsTheRunWhicheverAllocationFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const event_case& c : k_events) {
        const std::string report =
            std::string("^forrtl: error \\(200\\): program aborting due to ") + c.name +
            " event\r\r\n$";
        for (std::size_t k = 0; k < k_allocations_tried; ++k) {
            EXPECT_EXIT(event_with_memory_gone_from(c.event, k),
                        ::testing::ExitedWithCode(c.status), report)
                << c.name << ", memory gone from allocation " << k;
        }
    }
}

} // namespace
} // namespace omnidir
