// Start-up: the run-time initialisation before the dialog, the division check, the fault
// handling and the console events.
#pragma once

#include <cstdint>

#include "platform/signals.h"

namespace omnidir {

// Run-time initialisation; only the first call acts.
void for_rtl_init_(int argc, char** argv);

// The start-up's memory, the memory reserve and the exception information, taken without
// throwing: when either cannot be had, the run ends with the report of insufficient virtual
// memory (or its line alone). Called by for_rtl_init_; an in-process run of the dialog calls it
// before each run.
void take_start_up_memory();

// The console event handler, run on the event thread: waits for the run lock, reports the event
// (200, an error report that returns), closes every unit and ends the run with the event's
// status.
[[noreturn]] void on_console_event(platform::console_event e);

// The start-up division check: a wrong divider ends the run with message 201 unless
// FOR_RUN_FLAWED_PENTIUM is set.
void for_check_flawed_pentium();
// The verdict on the check's remainder, which a correct divider leaves exactly 0.
void judge_division_check(double remainder);

// Returns the previous mode; any mode but 3 sets it to 0 (no protection).
std::int32_t for_set_reentrancy(const std::int32_t* mode);

} // namespace omnidir
