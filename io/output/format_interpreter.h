// The format interpreter: walks a format item list and stops at the next item that needs the
// statement's attention. Shared by the output and the input statements.
#pragma once

#include "io/output/format_state.h"
#include "runtime/status.h"

namespace omnidir {

// Advances the state to the next literal, record break, suppress-advance, colon, format end or
// data item, loading its class and operands. Groups, modes and positioning are taken in passing.
status for__interp_fmt(format_state& f);

} // namespace omnidir
