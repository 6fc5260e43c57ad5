// The exception information: what the fault handler saved of the last exception, for the
// traceback and the severe ending. Allocated at start-up; absent when that failed.
#pragma once

#include <cstdint>

#include "platform/signals.h"

namespace omnidir {

struct exception_info {
    std::uint32_t code = 0;                // the exception code; 0 when no exception was recorded
    std::uintptr_t pc = 0;                 // the faulting instruction: the traceback starts there
    platform::processor_context context{}; // the registers at the fault
    bool debugger = false; // a debugger takes the exception: a severe report returns
    bool handled = false;
};

// nullptr when the information could not be allocated (or after the exit handling freed it).
exception_info* exception_information();
// Frees it; the exit handling does this last.
void release_exception_information();

// FOR__IS_DEBUGGER_PRESENT counts only while a debugger is attached: without one, the debugger's
// ways (a severe report that returns, a trap) would end the process by a signal, without the
// exit handling and without the status of the report.
bool debugger_present();

// The noncontinuable software exception (code 0xC0000025) that FOR_GENERATE_DEBUG_EXCEPTION puts
// in place of a severe ending: an attached debugger stops at it first, then the exception
// handling reports it as message 169 and ends the run.
[[noreturn]] void raise_noncontinuable_exception();

} // namespace omnidir
