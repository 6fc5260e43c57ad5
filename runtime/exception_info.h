// The exception information: what the fault handler saved of the last exception, for the
// traceback and the severe ending. Allocated at start-up; absent when that failed.
#pragma once

#include <cstdint>

namespace omnidir {

struct exception_info {
    std::uint32_t code = 0; // the exception code; 0 when no exception was recorded
    std::uintptr_t pc = 0;  // where it happened
    bool debugger = false;  // a debugger takes the exception: a severe report returns
    bool handled = false;
};

// nullptr when the information could not be allocated (or after the exit handling freed it).
exception_info* exception_information();
// Frees it; the exit handling does this last.
void release_exception_information();

} // namespace omnidir
