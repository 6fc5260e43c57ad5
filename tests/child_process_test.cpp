// Work in a child process: what it writes comes back whole, its status or the signal that ended
// it is told apart, and the parent's signal handlers are not the child's.
#include <csignal>
#include <string>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/os.h"

namespace omnidir::platform {
namespace {

int writes_and_ends(void* context, handle out) {
    const std::string& said = *static_cast<const std::string*>(context);
    write_all(out, said.data(), said.size());
    return 5;
}

int crashes(void*, handle out) {
    write_all(out, "part", 4);
    std::raise(SIGSEGV);
    return 0;
}

int terminated(void*, handle) {
    std::raise(SIGTERM); // the parent's handler below would return; the default ends the child
    return 0;
}

void ignore_signal(int) {}

TEST(ChildProcess, OutputAndStatusComeBackWhole) {
    const std::string big(300000, 'x'); // more than a pipe holds at once
    const child_result r = run_in_child(writes_and_ends, const_cast<std::string*>(&big));
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.output, big);
}

TEST(ChildProcess, AChildEndedByASignalIsToldFromOneThatExited) {
    const child_result r = run_in_child(crashes, nullptr);
    EXPECT_EQ(r.error, 0);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_EQ(r.output, "part");
    EXPECT_EQ(signal_text(SIGSEGV), "Segmentation fault");
}

int core_limit(void*, handle out) {
    struct rlimit now {};
    getrlimit(RLIMIT_CORE, &now);
    const char said = now.rlim_cur == 0 ? '0' : 'n';
    write_all(out, &said, 1);
    return 0;
}

TEST(ChildProcess, ACrashingChildLeavesNoCoreFile) {
    const child_result r = run_in_child(core_limit, nullptr);
    EXPECT_EQ(r.output, "0");
}

TEST(ChildProcess, TheParentsHandlersAreNotTheChilds) {
    struct sigaction sa {
    }, old{};
    sa.sa_handler = ignore_signal;
    ASSERT_EQ(sigaction(SIGTERM, &sa, &old), 0);
    const child_result r = run_in_child(terminated, nullptr);
    sigaction(SIGTERM, &old, nullptr);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGTERM);
}

TEST(ChildProcess, AChildIsWaitedForThoughTheProcessStartedWithChildSignalsIgnored) {
    struct sigaction sa {
    }, old{};
    sa.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGCHLD, &sa, &old), 0);
    const std::string said = "drawn";
    const child_result r = run_in_child(writes_and_ends, const_cast<std::string*>(&said));
    struct sigaction after {};
    sigaction(SIGCHLD, &old, &after);
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(after.sa_handler, SIG_IGN); // as it was
}

TEST(ChildProcess, ALibraryThatIsNotThereIsSaidByTheLoader) {
    const loaded_library l = load_library("libomnidir-not-installed.so.9");
    EXPECT_EQ(l.library, nullptr);
    EXPECT_NE(l.error.find("libomnidir-not-installed.so.9"), std::string::npos) << l.error;
}

} // namespace
} // namespace omnidir::platform
