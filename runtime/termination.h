// Termination: the stop that ends a normal run, and the single exit handling that closes every
// connected unit however the run ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace omnidir {

// Closes every connected unit, once: the walk writes a prompt still pending, the close the line
// feed still owed. Returns 0.
int for__exit_handler();
void for_rtl_finish_();

// Runs the exit handling and ends the process with the status (0 when none is given).
[[noreturn]] void for_exit(const std::int32_t* status);

// The stop statement: prints "Stop - Program terminated." on unit 6 when the flags word asks for
// it, closes every unit and ends the process.
[[noreturn]] void for_stop_core(const char* text, std::size_t length, std::uint32_t flags,
                                std::int32_t return_code, bool return_code_given);

// Set once a unit has been connected: the exit handling only closes units when it is set.
extern bool for__l_exit_hand_decl;
// Set when the exit handling starts; the close reads it.
extern bool for__l_exit_termination;

} // namespace omnidir
