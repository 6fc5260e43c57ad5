// The start every statement shares, whatever its direction: the unit taken for the statement's
// kind, its flags word applied, and a unit that is new connected.
#pragma once

#include <cstdint>

#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Applies the flags word at the start of a statement and connects the unit if it is new.
status begin_statement_on(unit_block& u, std::uint32_t flags);

// Takes the unit for the statement's kind and readies it with begin_statement_on. On failure the
// report has been issued (or, with the status-return bit, the status is returned), `u` is null
// and the unit is not left taken.
status take_unit_for_statement(control_block& cb, std::int32_t unit, std::uint32_t flags,
                               statement_kind kind, unit_block*& u);

} // namespace omnidir
