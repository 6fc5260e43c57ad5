// The dialog driver: the program's whole interactive behaviour, from the title to the stop.
#pragma once

namespace omnidir {

// Runs the dialog; never returns (the stop, a failure or an interrupt ends the process).
[[noreturn]] void dialog_driver();

} // namespace omnidir
