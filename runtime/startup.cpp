// Start-up, console events and the fault handler.
#include "runtime/startup.h"

#include <memory>
#include <new>

#include "platform/os.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/stack_walk.h"
#include "runtime/diagnostics.h"
#include "runtime/environment.h"
#include "runtime/exception_info.h"
#include "runtime/memory_reserve.h"
#include "runtime/run_lock.h"
#include "runtime/termination.h"

namespace omnidir {
namespace {

bool g_initialised = false;
bool g_in_progress = false;
std::int32_t g_reentrancy = 0;
std::unique_ptr<exception_info> g_exception;

constexpr std::int32_t k_reentrancy_threaded = 3;
// The severity bits of an exception's code; its low 16 bits say which exception it is.
constexpr std::uint32_t k_exception_class = 0xC0000000u;

// Exit statuses after the console events. Ctrl+C ends with the shell's convention for an
// interrupt, so that a script can tell an interrupted run from a completed one.
constexpr std::int32_t k_exit_after_control_c = 130;
constexpr std::int32_t k_exit_after_break = 1;
constexpr std::int32_t k_exit_after_close = 2;

} // namespace

void on_console_event(platform::console_event e) {
    // Waits until the main thread is in a system call, or between statements.
    take_run_lock_for_event();
    const char* name = "control-C";
    std::int32_t exit_status = k_exit_after_control_c;
    if (e == platform::console_event::control_break) {
        name = "control-BREAK";
        exit_status = k_exit_after_break;
    } else if (e == platform::console_event::window_close) {
        name = "window-CLOSE";
        exit_status = k_exit_after_close;
    }
    keep_event_ending(name, static_cast<std::uint32_t>(exit_status));
    for__issue_diagnostic(status::console_event_abort, {name});
    event_report_made();
    for_exit(&exit_status);
}

namespace {

status report_of(std::uint32_t code) {
    using namespace platform::exception_code;
    switch (code) {
    case datatype_misalignment:
        return status::datatype_misalignment;
    case breakpoint:
        return status::breakpoint;
    case access_violation:
        return status::access_violation;
    case in_page_error:
        return status::in_page_error;
    case illegal_instruction:
        return status::illegal_instruction;
    case noncontinuable:
        return status::noncontinuable_exception;
    case float_denormal:
        return status::denormal_operand;
    case float_divide_by_zero:
        return status::floating_divide_by_zero;
    case float_inexact:
        return status::floating_inexact;
    case float_invalid:
        return status::floating_invalid;
    case float_overflow:
        return status::floating_overflow;
    case float_stack_check:
        return status::floating_stack_check;
    case float_underflow:
        return status::floating_underflow;
    case integer_divide_by_zero:
        return status::integer_divide_by_zero;
    case integer_overflow:
        return status::integer_overflow;
    case stack_overflow:
        return status::stack_overflow;
    default:
        return status::other_exception;
    }
}

// The exception filter: reports the exception; a severe report ends the process inside. It
// returns only when the exception is to be passed on.
void report_exception(const platform::fault_info& f) {
    if (for_check_env_name("FOR_IGNORE_EXCEPTIONS"))
        return;
    exception_info* info = exception_information();
    if (info != nullptr) {
        info->code = k_exception_class | f.code;
        info->pc = f.pc;
        info->context = f.context;
    }
    const bool debugger = debugger_present();
    if (debugger && info != nullptr)
        info->debugger = true;
    const status s = report_of(f.code);
    // A debugger has already shown its breakpoint: no report, the run ends.
    const bool quiet = debugger && f.code == platform::exception_code::breakpoint;
    if (!quiet && s == status::other_exception)
        for__issue_diagnostic(s, {static_cast<long>(f.code), static_cast<long>(f.code)});
    else if (!quiet)
        for__issue_diagnostic(s, {});
    // The report returned: a debugger takes the exception, or its class is error.
    if (info != nullptr) {
        info->code = 0;
        info->pc = 0;
        info->context = platform::processor_context{};
        info->debugger = false;
    }
    if (debugger && !quiet) {
        if (info != nullptr)
            info->handled = true;
        return;
    }
    // Subtle: the run did not complete, so it does not end with status 0 as a finished run does.
    for__exit_handler();
    platform::exit_process(code_of(s));
}

} // namespace

exception_info* exception_information() {
    return g_exception.get();
}

bool debugger_present() {
    return for_check_env_name("FOR__IS_DEBUGGER_PRESENT") && platform::tracer_attached();
}

void raise_noncontinuable_exception() {
    // The debugger's first look, at the failing statement with its stack intact.
    platform::break_into_debugger();
    platform::fault_info f;
    f.code = platform::exception_code::noncontinuable;
    report_exception(f);
    // Passed on: nothing handles a software exception, and the system ends the process.
    platform::abort_process();
}

void for_rtl_init_(int argc, char** argv) {
    if (g_initialised) {
        g_in_progress = false;
        return;
    }
    g_in_progress = true;
    platform::note_closed_standard_handles();
    platform::ignore_failed_write_signals();
    take_start_up_memory();
    // Subtle: a run without the event thread would die of Ctrl+C with no report and no exit
    // handling; where its stack cannot be had, memory is what is short.
    if (platform::start_console_events(on_console_event) != 0)
        end_for_want_of_memory();
    platform::prime_stack_walk();
    platform::install_fault_handlers(report_exception);
    // FOR_NOERROR_DIALOGS asks for no error dialogs; this platform shows none.
    platform::set_arguments(argc, argv);
    hold_run_lock();
    g_initialised = true;
    g_in_progress = false;
}

void take_start_up_memory() {
    // The reserve first: a failure from here on ends the run with its report, made from it.
    keep_memory_reserve();
    g_exception.reset();
    g_exception = std::make_unique<exception_info>();
}

void release_exception_information() {
    g_exception.reset();
}

void for_check_flawed_pentium() {
    // volatile keeps the division at run time, where a flawed divider would show.
    volatile double x = 4195835.0;
    volatile double y = 3145727.0;
    const double q = x / y;
    judge_division_check((0.0 - q * y) + x);
}

void judge_division_check(double remainder) {
    if (remainder != 0.0 && !for_check_env_name("FOR_RUN_FLAWED_PENTIUM"))
        for__issue_diagnostic(status::flawed_divider, {});
}

std::int32_t for_set_reentrancy(const std::int32_t* mode) {
    const std::int32_t previous = g_reentrancy;
    if (mode != nullptr && *mode != k_reentrancy_threaded)
        g_reentrancy = 0;
    else if (mode != nullptr)
        g_reentrancy = *mode;
    return previous;
}

} // namespace omnidir
