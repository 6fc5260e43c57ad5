// The end of a run that a test or a fuzz target ran in pieces: each unit a statement left taken
// (the run ended inside it, on the stack the exit unwound) is given back, since the exit handling
// passes by a unit in use; then the exit handling runs as at a real run's end, writing a pending
// prompt and closing every unit. On the fake system its failures end the run as any other does.
#pragma once

#include "runtime/termination.h"
#include "runtime/unit_table.h"

namespace omnidir::fake {

inline void end_run_as_at_exit() {
    for_each_unit(statement_kind::close_at_exit, [](unit_block& u, status, bool busy) {
        if (busy)
            u.holder = nullptr;
        for__release_lun(u);
    });
    for__l_exit_hand_decl = true;
    for__exit_handler();
}

} // namespace omnidir::fake
