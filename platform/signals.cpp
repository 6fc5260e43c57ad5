// Console events on a sigwait thread; faults on an alternate stack.
#include "platform/signals.h"

#include <csignal>
#include <initializer_list>
#include <cstdlib>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace omnidir::platform {
namespace {

console_event_handler g_event_handler = nullptr;
fault_handler g_fault_handler = nullptr;

sigset_t console_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGHUP);
    return set;
}

void* event_thread(void*) {
    const sigset_t set = console_signals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0)
            continue;
        console_event e = console_event::control_c;
        if (sig == SIGQUIT)
            e = console_event::control_break;
        else if (sig == SIGHUP)
            e = console_event::window_close;
        if (g_event_handler != nullptr)
            g_event_handler(e);
    }
    return nullptr;
}

// Space for the fault handler to run on when the fault is a stack overflow.
constexpr std::size_t k_alt_stack_size = 64 * 1024;
alignas(16) char g_alt_stack[k_alt_stack_size];

std::uintptr_t g_stack_low = 0; // lowest address the main stack may grow to

bool in_stack_guard(std::uintptr_t address) {
    constexpr std::uintptr_t k_guard_span = 1 << 20;
    return g_stack_low != 0 && address < g_stack_low + k_guard_span &&
           address + k_guard_span > g_stack_low;
}

std::uint32_t code_of(int sig, const siginfo_t* si) {
    using namespace exception_code;
    const auto address = reinterpret_cast<std::uintptr_t>(si->si_addr);
    switch (sig) {
    case SIGSEGV:
        return in_stack_guard(address) ? stack_overflow : access_violation;
    case SIGBUS:
        return si->si_code == BUS_ADRALN ? datatype_misalignment : in_page_error;
    case SIGILL:
        return illegal_instruction;
    case SIGTRAP:
        return breakpoint;
    case SIGFPE:
        switch (si->si_code) {
        case FPE_INTDIV:
            return integer_divide_by_zero;
        case FPE_INTOVF:
            return integer_overflow;
        case FPE_FLTDIV:
            return float_divide_by_zero;
        case FPE_FLTOVF:
            return float_overflow;
        case FPE_FLTUND:
            return float_underflow;
        case FPE_FLTRES:
            return float_inexact;
        case FPE_FLTINV:
            return float_invalid;
        case FPE_FLTSUB:
            return float_stack_check;
        default:
            return float_invalid;
        }
    default:
        return 0;
    }
}

void on_fault(int sig, siginfo_t* si, void*) {
    const fault_info f{code_of(sig, si), sig, reinterpret_cast<std::uintptr_t>(si->si_addr)};
    if (g_fault_handler != nullptr && g_fault_handler(f))
        _exit(0);
    pass_fault_on(sig);
}

} // namespace

void start_console_events(console_event_handler handler) {
    g_event_handler = handler;
    const sigset_t set = console_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t t;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_create(&t, &attr, event_thread, nullptr);
    pthread_attr_destroy(&attr);
}

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

void install_fault_handlers(fault_handler handler) {
    g_fault_handler = handler;
    stack_t ss{};
    ss.ss_sp = g_alt_stack;
    ss.ss_size = sizeof g_alt_stack;
    sigaltstack(&ss, nullptr);

    // The guard zone lies below the lowest address the stack may reach.
    rlimit rl{};
    int here = 0;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        g_stack_low = reinterpret_cast<std::uintptr_t>(&here) - rl.rlim_cur;

    struct sigaction sa {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP})
        sigaction(sig, &sa, nullptr);
}

void pass_fault_on(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace omnidir::platform
