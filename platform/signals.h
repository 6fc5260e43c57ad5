// Console events and fault signals. The console events (Ctrl+C, Ctrl+\, the terminal closing)
// are taken on a thread of their own; the faults are caught on an alternate signal stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace omnidir::platform {

enum class console_event : int { control_c = 0, control_break = 1, window_close = 2 };

// Called on the event thread; expected to end the process.
using console_event_handler = void (*)(console_event);

// Blocks SIGINT, SIGQUIT and SIGHUP in the calling thread (call it before any other thread
// exists, so every thread inherits the mask) and starts the thread that waits for them. A signal
// the process was started with ignored (nohup, a background job) stays ignored. Returns the
// error when the thread cannot be started (its stack cannot be mapped, say), 0 otherwise; the
// signals are then unblocked again and keep their default action, and the caller must end the
// run rather than go on with nobody to take them.
int start_console_events(console_event_handler handler);

// Whether the event thread takes this event: false when its signal was ignored at start (nohup)
// or before the events started.
bool console_event_taken(console_event e);
// Sends the event's signal to the process, for the event thread to take.
void raise_console_event(console_event e);

// A write to a pipe whose reader has gone fails with EPIPE, and one past the file-size limit with
// EFBIG, instead of killing the process: the failed write is reported like any other.
void ignore_failed_write_signals();
// Only the file-size limit's signal: a write past the limit fails with EFBIG and is reported,
// while SIGPIPE keeps whatever disposition the process was started with.
void ignore_file_size_signal();
// Every signal whose default action ends the process and that a handler can take (SIGINT,
// SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGXCPU, the real-time signals, the faults...) first runs
// `cleanup`, then ends the process by that signal with its default action, so that the parent
// sees it. A signal ignored at start-up stays ignored (SIGPIPE under a parent that ignores it:
// a write to a pipe whose reader has gone then fails and is reported). A child of the process
// ends without running `cleanup`. Only async-signal-safe work in `cleanup`.
void clean_up_on_end_signals(void (*cleanup)());

// The registers saved with a fault, grouped as the verbose traceback shows them.
enum class register_group : std::uint8_t { control, integer, segment, floating };
struct saved_register {
    register_group group = register_group::control;
    const char* name = "";
    std::uint64_t value = 0;
};
constexpr std::size_t k_saved_registers = 40;
struct processor_context {
    std::size_t count = 0;
    saved_register registers[k_saved_registers]{};
};

// What a synchronous fault was, in the exception codes the run-time reports.
struct fault_info {
    std::uint32_t code = 0;      // low 16 bits of the exception code (5 access violation, ...)
    int signal = 0;              // 0 for an exception the run-time raised itself
    std::uintptr_t address = 0;  // the data address that faulted (SIGSEGV, SIGBUS), else 0
    std::uintptr_t pc = 0;       // the faulting instruction, 0 when unknown
    processor_context context{}; // the registers at the fault
};

namespace exception_code {
constexpr std::uint32_t datatype_misalignment = 2;
constexpr std::uint32_t breakpoint = 3;
constexpr std::uint32_t access_violation = 5;
constexpr std::uint32_t in_page_error = 6;
constexpr std::uint32_t illegal_instruction = 29;
constexpr std::uint32_t noncontinuable = 37;
constexpr std::uint32_t float_denormal = 141;
constexpr std::uint32_t float_divide_by_zero = 142;
constexpr std::uint32_t float_inexact = 143;
constexpr std::uint32_t float_invalid = 144;
constexpr std::uint32_t float_overflow = 145;
constexpr std::uint32_t float_stack_check = 146;
constexpr std::uint32_t float_underflow = 147;
constexpr std::uint32_t integer_divide_by_zero = 148;
constexpr std::uint32_t integer_overflow = 149;
constexpr std::uint32_t stack_overflow = 253;
} // namespace exception_code

// Reports the fault and ends the process; when it returns, the fault is passed on.
using fault_handler = void (*)(const fault_info&);

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGTRAP on an alternate stack of
// the calling thread (the one that runs the statements).
void install_fault_handlers(fault_handler handler);

// The lowest address the process's first thread's stack may grow down to, as the system's
// thread attributes give it; 0 when the memory map cannot be read. Safe in a signal handler.
std::uintptr_t first_thread_stack_low();

// Passes a fault on: the default disposition is restored and the signal raised again.
[[noreturn]] void pass_fault_on(int signal);

} // namespace omnidir::platform
