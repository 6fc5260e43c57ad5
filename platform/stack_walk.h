// The stack walk behind the traceback: program counters of the calling frames, and the file name
// of the module that holds each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace omnidir::platform {

struct stack_frame {
    std::uintptr_t pc = 0;
    std::string module; // file name and extension; empty when unknown
    std::string module_path; // the full path; empty when unknown
};

// Fills up to `max` frames, innermost first, starting with the caller of walk_stack. Returns the
// number filled.
std::size_t walk_stack(stack_frame* out, std::size_t max);

} // namespace omnidir::platform
