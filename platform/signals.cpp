// Console events on a sigwait thread; faults on an alternate stack.
#include "platform/signals.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <pthread.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

// Where the first thread's stack stood when the program started, kept by the C library.
extern "C" void* __libc_stack_end;

namespace omnidir::platform {
namespace {

console_event_handler g_event_handler = nullptr;
fault_handler g_fault_handler = nullptr;
sigset_t g_console_signals; // the console signals this run takes (not those it inherited ignored)

constexpr int k_fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

bool inherited_ignored(int sig) {
    struct sigaction current {};
    return ::sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_IGN;
}

constexpr std::size_t k_event_stack_size = 512 * 1024;

void* event_thread(void*) {
    // A fault signal sent to the process goes to the thread that runs the statements.
    sigset_t faults;
    sigemptyset(&faults);
    for (int sig : k_fault_signals)
        sigaddset(&faults, sig);
    pthread_sigmask(SIG_BLOCK, &faults, nullptr);
    for (;;) {
        int sig = 0;
        if (sigwait(&g_console_signals, &sig) != 0)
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

// Room for the fault handler, which reports, walks the stack and closes the units, also when
// the fault is a stack overflow.
constexpr std::size_t k_alt_stack_size = 256 * 1024;
alignas(16) char g_alt_stack[k_alt_stack_size];

// The lowest address of the statements' thread's stack, 0 when unknown. For the process's first
// thread it is found only when a fault needs it: the thread attributes would find it by reading
// the whole memory map at every start.
std::uintptr_t g_stack_low = 0;
bool g_stack_low_on_demand = false;
std::uintptr_t g_page_size = 4096;

// Threads made by the C library know their stacks; the first thread's is the system's.
const pthread_t g_first_thread = pthread_self();

// Reads "from-to ..." lines of the memory map and calls found(from, to) for each, with calls
// that are safe in a signal handler. False when the map cannot be read.
template <class Found>
bool each_mapping(Found found) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    int field = 0; // 0: from, 1: to, 2: the rest of the line
    std::uintptr_t bounds[2] = {0, 0};
    bool stop = false;
    for (ssize_t n; !stop && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < n && !stop; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                stop = field == 2 && found(bounds[0], bounds[1]);
                field = 0;
                bounds[0] = bounds[1] = 0;
            } else if (field < 2) {
                const int digit = c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                         : -1;
                if (digit >= 0)
                    bounds[field] = bounds[field] * 16 + static_cast<std::uintptr_t>(digit);
                else
                    ++field; // the '-' after from, the blank after to
            }
        }
    }
    ::close(fd);
    return true;
}

} // namespace

// As the thread attributes compute it for the first thread: the stack is the mapping that
// holds the start-up's stack end, it reaches the stack size limit down from the page above
// that end (rounded to pages), and no lower than the mapping below it.
std::uintptr_t first_thread_stack_low() {
    const auto stack_end = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    const std::uintptr_t page = g_page_size;
    const std::uintptr_t top = (stack_end & -page) + page;
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0)
        return 0;
    std::uintptr_t low = 0;
    std::uintptr_t below = 0; // the end of the mapping before
    each_mapping([&](std::uintptr_t from, std::uintptr_t to) {
        if (from <= stack_end && stack_end < to) {
            std::uintptr_t size =
                (static_cast<std::uintptr_t>(limit.rlim_cur) - (to - top)) & -page;
            if (size > top - below)
                size = top - below;
            low = top - size;
            return true;
        }
        below = to;
        return false;
    });
    return low;
}

namespace {

std::uintptr_t stack_low() {
    if (g_stack_low_on_demand) {
        g_stack_low_on_demand = false;
        g_stack_low = first_thread_stack_low();
    }
    return g_stack_low;
}

// A fault just below the stack's end (within the gap the system keeps below a growing stack),
// or within reach of the stack pointer, is the stack overflowing.
bool is_stack_overflow(std::uintptr_t address, std::uintptr_t sp) {
    constexpr std::uintptr_t k_guard_span = 1 << 20;
    constexpr std::uintptr_t k_frame_reach = 64 * 1024;
    constexpr std::uintptr_t k_page = 4096;
    if (sp != 0 && address + k_frame_reach >= sp && address <= sp + k_page)
        return true;
    const std::uintptr_t low = stack_low();
    return low != 0 && address < low && address + k_guard_span >= low;
}

std::uint32_t code_of(int sig, const siginfo_t* si, std::uintptr_t sp) {
    using namespace exception_code;
    // A positive code says the system raised it for a fault; a sent signal has no address.
    const bool from_fault = si->si_code > 0;
    const auto address = from_fault ? reinterpret_cast<std::uintptr_t>(si->si_addr) : 0;
    switch (sig) {
    case SIGSEGV:
        return from_fault && is_stack_overflow(address, sp) ? stack_overflow : access_violation;
    case SIGBUS:
        return from_fault && si->si_code == BUS_ADRALN ? datatype_misalignment : in_page_error;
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

void save(processor_context& c, register_group g, const char* name, std::uint64_t value) {
    if (c.count < k_saved_registers)
        c.registers[c.count++] = {g, name, value};
}

#if defined(__aarch64__)
// The floating-point record among the context's records, each headed by its magic number and
// size; a zero magic ends them.
const fpsimd_context* floating_record(const unsigned char* records, std::size_t size) {
    std::size_t at = 0;
    while (at + sizeof(_aarch64_ctx) <= size) {
        const auto* head = reinterpret_cast<const _aarch64_ctx*>(records + at);
        if (head->magic == 0 || head->size < sizeof(_aarch64_ctx) || head->size > size - at)
            return nullptr;
        if (head->magic == FPSIMD_MAGIC)
            return head->size >= sizeof(fpsimd_context)
                       ? reinterpret_cast<const fpsimd_context*>(head)
                       : nullptr;
        at += head->size;
    }
    return nullptr;
}
#endif

// The program counter, the stack pointer and the registers of the interrupted context.
void read_context(const void* uc, fault_info& f, std::uintptr_t& sp) {
    sp = 0;
    if (uc == nullptr)
        return;
    const auto* u = static_cast<const ucontext_t*>(uc);
    processor_context& c = f.context;
#if defined(__x86_64__)
    const auto& r = u->uc_mcontext.gregs;
    auto reg = [&](int i) { return static_cast<std::uint64_t>(r[i]); };
    f.pc = static_cast<std::uintptr_t>(reg(REG_RIP));
    sp = static_cast<std::uintptr_t>(reg(REG_RSP));
    using g = register_group;
    save(c, g::control, "RIP", reg(REG_RIP));
    save(c, g::control, "RSP", reg(REG_RSP));
    save(c, g::control, "RBP", reg(REG_RBP));
    save(c, g::control, "EFL", reg(REG_EFL));
    const struct {
        const char* name;
        int index;
    } integer[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
                   {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"R8", REG_R8},   {"R9", REG_R9},
                   {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13},
                   {"R14", REG_R14}, {"R15", REG_R15}};
    for (const auto& i : integer)
        save(c, g::integer, i.name, reg(i.index));
    const std::uint64_t csgsfs = reg(REG_CSGSFS);
    save(c, g::segment, "CS", csgsfs & 0xFFFF);
    save(c, g::segment, "GS", (csgsfs >> 16) & 0xFFFF);
    save(c, g::segment, "FS", (csgsfs >> 32) & 0xFFFF);
    if (const auto* fp = u->uc_mcontext.fpregs; fp != nullptr) {
        save(c, g::floating, "FCW", fp->cwd);
        save(c, g::floating, "FSW", fp->swd);
        save(c, g::floating, "FTW", fp->ftw);
        save(c, g::floating, "MXCSR", fp->mxcsr);
    }
#elif defined(__aarch64__)
    const auto& m = u->uc_mcontext;
    f.pc = static_cast<std::uintptr_t>(m.pc);
    sp = static_cast<std::uintptr_t>(m.sp);
    using g = register_group;
    save(c, g::control, "PC", m.pc);
    save(c, g::control, "SP", m.sp);
    save(c, g::control, "PSTATE", m.pstate);
    static const char* const names[] = {"X0",  "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",
                                        "X8",  "X9",  "X10", "X11", "X12", "X13", "X14", "X15",
                                        "X16", "X17", "X18", "X19", "X20", "X21", "X22", "X23",
                                        "X24", "X25", "X26", "X27", "X28", "FP",  "LR"};
    for (std::size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        save(c, g::integer, names[i], m.regs[i]);
    // The floating-point status and control registers, in the first of the records the system
    // leaves after the integer registers; there are no segment registers.
    if (const auto* fp = floating_record(m.__reserved, sizeof m.__reserved); fp != nullptr) {
        save(c, g::floating, "FPSR", fp->fpsr);
        save(c, g::floating, "FPCR", fp->fpcr);
    }
#else
    (void)u;
    (void)c;
#endif
}

void on_fault(int sig, siginfo_t* si, void* uc) {
    // A second fault of any kind while this one is reported takes its default action.
    for (int other : k_fault_signals)
        std::signal(other, SIG_DFL);
    fault_info f;
    std::uintptr_t sp = 0;
    read_context(uc, f, sp);
    f.signal = sig;
    f.code = code_of(sig, si, sp);
    if (si->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS))
        f.address = reinterpret_cast<std::uintptr_t>(si->si_addr);
    if (g_fault_handler != nullptr)
        g_fault_handler(f);
    pass_fault_on(sig);
}

} // namespace

int start_console_events(console_event_handler handler) {
    g_event_handler = handler;
    sigemptyset(&g_console_signals);
    for (int sig : {SIGINT, SIGQUIT, SIGHUP}) {
        if (!inherited_ignored(sig))
            sigaddset(&g_console_signals, sig);
    }
    pthread_sigmask(SIG_BLOCK, &g_console_signals, nullptr);
    pthread_t t;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Its own stack, not one of the size the main thread's limit gives (8 MiB, as a rule): the
    // report and the exit handling need no more than the fault handler has, and a start-up
    // short of memory still gets its events taken.
    pthread_attr_setstacksize(&attr, k_event_stack_size);
    const int error = pthread_create(&t, &attr, event_thread, nullptr);
    if (error != 0) {
        // Nobody would take them: until the caller ends the run, they keep their default
        // action rather than wait unseen.
        pthread_sigmask(SIG_UNBLOCK, &g_console_signals, nullptr);
        sigemptyset(&g_console_signals);
        g_event_handler = nullptr;
    }
    pthread_attr_destroy(&attr);
    return error;
}

namespace {
int signal_of(console_event e) {
    switch (e) {
    case console_event::control_c:
        return SIGINT;
    case console_event::control_break:
        return SIGQUIT;
    case console_event::window_close:
        break;
    }
    return SIGHUP;
}
} // namespace

bool console_event_taken(console_event e) {
    return g_event_handler != nullptr && sigismember(&g_console_signals, signal_of(e)) == 1;
}

void raise_console_event(console_event e) {
    ::kill(::getpid(), signal_of(e));
}

void ignore_failed_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

void (*g_end_cleanup)() = nullptr;
// The process that installed the cleanup: a child made by fork(2) inherits the handler but not
// the files to clean up.
pid_t g_cleanup_process = 0;

void on_end_signal(int sig) {
    if (g_end_cleanup != nullptr && ::getpid() == g_cleanup_process)
        g_end_cleanup();
    // Subtle: the signal stays blocked until the handler returns; then it takes its default
    // action, and a fault's instruction, run again, faults again with no handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The signals whose default action ends the process and that a handler can take: all but the
// stops, the ones ignored by default, and SIGKILL.
constexpr int k_ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void clean_up_on(int sig) {
    if (inherited_ignored(sig))
        return;
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigfillset(&sa.sa_mask); // one cleanup at a time
    ::sigaction(sig, &sa, nullptr);
}

} // namespace

void clean_up_on_end_signals(void (*cleanup)()) {
    g_end_cleanup = cleanup;
    g_cleanup_process = ::getpid();
    for (const int sig : k_ending_signals)
        clean_up_on(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        clean_up_on(sig);
}

void install_fault_handlers(fault_handler handler) {
    g_fault_handler = handler;
    stack_t ss{};
    ss.ss_sp = g_alt_stack;
    ss.ss_size = sizeof g_alt_stack;
    sigaltstack(&ss, nullptr);

    if (const long page = ::sysconf(_SC_PAGESIZE); page > 0)
        g_page_size = static_cast<std::uintptr_t>(page);
    g_stack_low = 0;
    g_stack_low_on_demand = pthread_equal(pthread_self(), g_first_thread) != 0;
    pthread_attr_t attr;
    if (!g_stack_low_on_demand && pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0)
            g_stack_low = reinterpret_cast<std::uintptr_t>(low);
        pthread_attr_destroy(&attr);
    }

    struct sigaction sa {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : k_fault_signals)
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
