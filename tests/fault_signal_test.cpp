// Faults inside a helper process (each death test forks a child that starts the run-time and
// then faults): the exception report, its traceback from the faulting frame, and the exit status
// (the low 8 bits of the status code), with the switches that change the exception handling.
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "runtime/diagnostics.h"
#include "runtime/startup.h"

namespace omnidir {
namespace {

constexpr const char* k_heading =
    "Image              PC        Routine            Line        Source             \r\n";

// Matches standard error that begins with the given bytes.
class starts_with : public ::testing::MatcherInterface<const std::string&> {
  public:
    explicit starts_with(std::string prefix) : prefix_(std::move(prefix)) {}
    bool MatchAndExplain(const std::string& s,
                         ::testing::MatchResultListener* listener) const override {
        *listener << "standard error was \"" << s.substr(0, prefix_.size() + 40) << "\"";
        return s.compare(0, prefix_.size(), prefix_) == 0;
    }
    void DescribeTo(std::ostream* os) const override { *os << "starts with \"" << prefix_ << "\""; }

  private:
    std::string prefix_;
};

::testing::Matcher<const std::string&> begins(const std::string& prefix) {
    return ::testing::MakeMatcher(new starts_with(prefix));
}

class contains : public ::testing::MatcherInterface<const std::string&> {
  public:
    contains(std::string part, bool wanted) : part_(std::move(part)), wanted_(wanted) {}
    bool MatchAndExplain(const std::string& s,
                         ::testing::MatchResultListener* listener) const override {
        *listener << "standard error was \"" << s.substr(0, 300) << "\"";
        return (s.find(part_) != std::string::npos) == wanted_;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << (wanted_ ? "contains \"" : "does not contain \"") << part_ << "\"";
    }

  private:
    std::string part_;
    bool wanted_;
};

::testing::Matcher<const std::string&> has(const std::string& part) {
    return ::testing::MakeMatcher(new contains(part, true));
}
::testing::Matcher<const std::string&> lacks(const std::string& part) {
    return ::testing::MakeMatcher(new contains(part, false));
}

// The helper process: a clean environment for the switches, then the run-time's start-up.
void start_run_time() {
    for (const char* name :
         {"FOR_IGNORE_EXCEPTIONS", "FOR__IS_DEBUGGER_PRESENT", "FOR_DISABLE_STACK_TRACE",
          "FOR_ENABLE_VERBOSE_STACK_TRACE", "FOR_GENERATE_DEBUG_EXCEPTION",
          "FOR_DISABLE_DIAGNOSTIC_DISPLAY", "FOR_DIAGNOSTIC_LOG_FILE", "FORT0",
          "FOR_ABORT_ON_SEVERE", "FOR_DUMP_ON_SEVERE"})
        ::unsetenv(name);
    static char program[] = "omnidir_tests";
    static char* argv[] = {program, nullptr};
    for_rtl_init_(1, argv);
}

volatile int g_sink = 0;

#if defined(__x86_64__) || defined(__i386__)
volatile int g_numerator = 7;
volatile int g_zero = 0;

// The processor's own division, so that the trap is the hardware's: a division by zero in C++
// would be undefined, and a sanitizer would report it before the processor could.
[[gnu::noinline]] void divide_by_zero() {
    int quotient = g_numerator;
    const int divisor = g_zero;
    __asm__ __volatile__("cltd\n\tidivl %[divisor]"
                         : "+a"(quotient)
                         : [divisor] "r"(divisor)
                         : "edx", "cc");
    g_sink = quotient;
}
#elif defined(__aarch64__)
volatile int g_numerator = 7;
volatile int g_zero = 0;

// The processor's own division: on this machine a division by zero does not trap, its quotient
// is 0.
[[gnu::noinline]] void divide_by_zero() {
    int quotient = 0;
    const int numerator = g_numerator;
    const int divisor = g_zero;
    __asm__ __volatile__("sdiv %w[q], %w[n], %w[d]"
                         : [q] "=r"(quotient)
                         : [n] "r"(numerator), [d] "r"(divisor));
    g_sink = quotient;
}
#endif

// Recursion with a frame the optimiser keeps, until the stack runs out.
volatile long g_depth_limit = 1L << 40;
[[gnu::noinline]] long recurse(long depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth < g_depth_limit)
        return recurse(depth + 1) + frame[0];
    return frame[0];
}

class FaultSignal : public ::testing::Test {
  protected:
    // A fresh process per death test: nothing of the parent's run-time state is inherited. Under
    // an emulator, which cannot be started again from inside, the child is a fork of a parent
    // that has not started the run-time either (ctest runs each test in a process of its own).
#if defined(OMNIDIR_DEATH_TESTS_FORK_ONLY)
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
    }
#else
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
#endif
};

struct fault_case {
    const char* name;
    void (*fault)();
    std::uint32_t code;
    const char* line;
};

std::string report_line(const fault_case& c) {
    return std::string(c.line) + "\r\r\n";
}

const fault_case k_raised_faults[] = {
    {"segmentation", [] { std::raise(SIGSEGV); }, 0xC000009D,
     "forrtl: severe (157): Program Exception - access violation"},
    {"illegal instruction", [] { std::raise(SIGILL); }, 0xC00000A8,
     "forrtl: severe (168): Program Exception - illegal instruction"},
    {"bus error", [] { std::raise(SIGBUS); }, 0xC00000A7,
     "forrtl: severe (167): Program Exception - in page error"},
    {"trap", [] { std::raise(SIGTRAP); }, 0xC000009F,
     "forrtl: severe (159): Program Exception - breakpoint"},
};

TEST_F(FaultSignal, RaisedSignalIsReportedWithItsExceptionMessageAndStatus) {
    for (const fault_case& c : k_raised_faults) {
        // The faulting frame is the system's raise: the traceback starts there, in the C
        // library, not in the fault handling above it.
        EXPECT_EXIT(
            {
                start_run_time();
                c.fault();
            },
            ::testing::ExitedWithCode(static_cast<int>(c.code & 0xFF)),
            begins(report_line(c) + k_heading + "libc.so.6  "))
            << c.name;
    }
}

#if defined(__x86_64__) || defined(__i386__)
TEST_F(FaultSignal, IntegerDivisionByZeroIs164) {
    EXPECT_EXIT(
        {
            start_run_time();
            divide_by_zero();
        },
        ::testing::ExitedWithCode(164),
        begins(std::string("forrtl: severe (164): Program Exception - integer divide by "
                           "zero\r\r\n") +
               k_heading + "omnidir_tests  "));
}
#elif defined(__aarch64__)
TEST_F(FaultSignal, IntegerDivisionByZeroIsNoFaultHere) {
    // No signal, so no report 164: the quotient is 0 and the run goes on as if nothing happened.
    EXPECT_EXIT(
        {
            start_run_time();
            g_sink = -1;
            divide_by_zero();
            std::_Exit(g_sink == 0 ? 42 : 1);
        },
        ::testing::ExitedWithCode(42), lacks("forrtl"));
}
#endif

TEST_F(FaultSignal, DeepRecursionIsStackOverflow) {
    EXPECT_EXIT(
        {
            start_run_time();
            g_sink = static_cast<int>(recurse(0));
        },
        ::testing::ExitedWithCode(170),
        begins(std::string("forrtl: severe (170): Program Exception - stack overflow\r\r\n") +
               k_heading));
}

TEST_F(FaultSignal, SentFloatingSignalIsAnErrorReportThatStillFailsTheRun) {
    // A floating-point signal without a floating-point code reads as floating invalid, a report
    // of class error; the run did not complete, so it does not end with status 0.
    EXPECT_EXIT(
        {
            start_run_time();
            std::raise(SIGFPE);
        },
        ::testing::ExitedWithCode(65), begins("forrtl: error (65): floating invalid\r\r\n"));
}

TEST_F(FaultSignal, IgnoreExceptionsPassesTheFaultOnUnreported) {
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR_IGNORE_EXCEPTIONS", "yes", 1);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), lacks("forrtl"));
}

TEST_F(FaultSignal, DebuggerSwitchWithoutADebuggerKeepsTheReportAndStatus) {
    // Only an attached debugger takes the exception; here none is, so nothing is passed on.
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR__IS_DEBUGGER_PRESENT", "yes", 1);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(157),
        begins("forrtl: severe (157): Program Exception - access violation\r\r\n"));
}

TEST_F(FaultSignal, DisabledStackTraceLeavesTheLineAlone) {
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR_DISABLE_STACK_TRACE", "1", 1);
            std::raise(SIGILL);
        },
        ::testing::ExitedWithCode(168), lacks("Image"));
}

TEST_F(FaultSignal, VerboseTraceShowsTheRegistersOfTheException) {
    const std::string dump = "forrtl: severe (157): Program Exception - access violation\r\r\n"
                             "\r\nHex Dump Of Exception Record Context Information:\r\n\r\n"
                             "Exception code:     C0000005\r\n";
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR_ENABLE_VERBOSE_STACK_TRACE", "yes", 1);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(157), begins(dump));
#if defined(__x86_64__)
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR_ENABLE_VERBOSE_STACK_TRACE", "yes", 1);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(157), has("\r\nControl Registers:\r\n  RIP   "));
#elif defined(__aarch64__)
    // The program counter, the stack pointer and the state first; the 31 integer registers
    // four to a line; no segment registers; the floating-point status and control.
    for (const char* part : {"\r\nControl Registers:\r\n  PC    ", "  SP    ", "  PSTATE ",
                             "\r\nInteger Registers:\r\n  X0    ", "  X28   ", "  FP    ",
                             "  LR    ", "\r\nFloating Point Registers:\r\n  FPSR  "}) {
        EXPECT_EXIT(
            {
                start_run_time();
                ::setenv("FOR_ENABLE_VERBOSE_STACK_TRACE", "yes", 1);
                std::raise(SIGSEGV);
            },
            ::testing::ExitedWithCode(157), has(part))
            << part;
    }
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR_ENABLE_VERBOSE_STACK_TRACE", "yes", 1);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(157), lacks("Segment Registers"));
#endif
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR_ENABLE_VERBOSE_STACK_TRACE", "yes", 1);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(157),
        has("Traceback symbolic or hex stack dump follows:\r\n\r\n--------- Frame # 0\r\n"));
}

TEST_F(FaultSignal, DebugExceptionReplacesTheSevereEndingWith169) {
    EXPECT_EXIT(
        {
            start_run_time();
            ::setenv("FOR_GENERATE_DEBUG_EXCEPTION", "yes", 1);
            for__issue_diagnostic(status::list_directed_syntax, {5, "CONIN$"});
        },
        ::testing::ExitedWithCode(169),
        begins(std::string("forrtl: severe (59): list-directed I/O syntax error, unit 5, file "
                           "CONIN$\r\r\n"
                           "forrtl: severe (169): Program Exception - noncontinuable "
                           "exception\r\r\n") +
               k_heading));
}

TEST_F(FaultSignal, DumpRequestEndsBySigabrtAfterItsLine) {
    for (const char* name : {"FOR_DUMP_ON_SEVERE", "FOR_ABORT_ON_SEVERE"}) {
        EXPECT_EXIT(
            {
                start_run_time();
                ::setenv("FOR_DISABLE_STACK_TRACE", "yes", 1);
                ::setenv(name, "yes", 1);
                for__issue_diagnostic(status::end_of_file, {5, "CONIN$"});
            },
            ::testing::KilledBySignal(SIGABRT),
            begins("forrtl: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n"
                   "\r\nabnormal program termination\r\n"))
            << name;
    }
}

} // namespace
} // namespace omnidir
