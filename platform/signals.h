// Console events and fault signals. The console events (Ctrl+C, Ctrl+\, the terminal closing)
// are taken on a thread of their own; the faults are caught on an alternate signal stack.
#pragma once

#include <cstdint>

namespace omnidir::platform {

enum class console_event : int { control_c = 0, control_break = 1, window_close = 2 };

// Called on the event thread; expected to end the process.
using console_event_handler = void (*)(console_event);

// Blocks SIGINT, SIGQUIT and SIGHUP in the calling thread (call it before any other thread
// exists, so every thread inherits the mask) and starts the thread that waits for them.
void start_console_events(console_event_handler handler);

// A write to a pipe whose reader has gone fails with EPIPE instead of killing the process.
void ignore_broken_pipe();

// What a synchronous fault was, in the exception codes the run-time reports.
struct fault_info {
    std::uint32_t code; // low 16 bits of the exception code (5 access violation, ...)
    int signal;
    std::uintptr_t address;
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

// Returns true when the fault was reported and the process may end; false to pass it on.
using fault_handler = bool (*)(const fault_info&);

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGTRAP on an alternate stack.
void install_fault_handlers(fault_handler handler);

// Passes a fault on: the default disposition is restored and the signal raised again.
[[noreturn]] void pass_fault_on(int signal);

} // namespace omnidir::platform
