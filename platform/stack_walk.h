// The stack walk behind the traceback: program counters of the calling frames, and the file name
// of the module that holds each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace omnidir::platform {

struct stack_frame {
    std::uintptr_t pc = 0;
    std::string module;      // file name and extension; empty when unknown
    std::string module_path; // the full path; empty when unknown
};

// The deepest walk made: the verbose traceback stops earlier, at its buffer's size.
constexpr std::size_t k_max_stack_depth = 256;

// Fills up to `max` frames, innermost first. The walk starts with the caller of walk_stack, or,
// given the program counter of a fault, with the faulting frame when the stack shows it (the
// frames of the fault handling above it are left out). Returns the number filled.
std::size_t walk_stack(stack_frame* out, std::size_t max, std::uintptr_t start_pc = 0);

// Loads what the walk needs before any fault happens: a walk inside a fault handler must not be
// the first one.
void prime_stack_walk();

} // namespace omnidir::platform
