// The lowest address of the first thread's stack, which the fault handler finds only when a
// fault needs it: the same as the thread attributes give, at every stack size limit, and a fault
// there far from the stack pointer is still reported as the stack overflowing.
#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/signals.h"
#include "runtime/startup.h"

namespace omnidir {
namespace {

// What the thread attributes give for the calling thread.
std::uintptr_t attribute_stack_low() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const int failed = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return failed != 0 ? 0 : reinterpret_cast<std::uintptr_t>(low);
}

TEST(FirstThreadStack, LowEndIsTheThreadAttributesAtEveryLimit) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
    // Below, at and above the limit the run started with (where the hard limit allows), the last
    // reaching past the mapping below the stack; unlimited, where that mapping is the end.
    constexpr rlim_t k_mb = 1 << 20;
    int compared = 0;
    for (const rlim_t limit :
         {k_mb, 2 * k_mb + 12345, saved.rlim_cur, 64 * k_mb, rlim_t{1} << 40, RLIM_INFINITY}) {
        if (saved.rlim_max != RLIM_INFINITY && limit > saved.rlim_max)
            continue;
        rlimit changed = saved;
        changed.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_STACK, &changed), 0);
        const std::uintptr_t want = attribute_stack_low();
        const std::uintptr_t got = platform::first_thread_stack_low();
        ASSERT_EQ(setrlimit(RLIMIT_STACK, &saved), 0);
        EXPECT_NE(want, 0u) << "limit " << limit;
        EXPECT_EQ(got, want) << "limit " << limit;
        ++compared;
    }
    EXPECT_GE(compared, 3);
}

volatile char g_sink = 0;

// In the helper process: the run-time started, then a read in the gap below the stack's lowest
// end, megabytes away from the stack pointer: only the stack's end can tell it is the stack
// overflowing.
[[noreturn]] void fault_below_the_stack() {
    constexpr std::uintptr_t k_into_the_gap = 64 * 1024;
    const std::uintptr_t low = attribute_stack_low();
    if (low == 0)
        std::_Exit(1);
    for (const char* name :
         {"FOR_IGNORE_EXCEPTIONS", "FOR_DISABLE_DIAGNOSTIC_DISPLAY", "FOR_DIAGNOSTIC_LOG_FILE"})
        ::unsetenv(name);
    static char program[] = "omnidir_tests";
    static char* argv[] = {program, nullptr};
    for_rtl_init_(1, argv);
    g_sink = *reinterpret_cast<volatile char*>(low - k_into_the_gap);
    std::abort();
}

TEST(FirstThreadStack, FaultFarBelowTheStackPointerAtTheStackEndIsStackOverflow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fault_below_the_stack(), ::testing::ExitedWithCode(170),
                "^forrtl: severe \\(170\\): Program Exception - stack overflow\r\r\n");
}

} // namespace
} // namespace omnidir
