// The traceback that follows a severe report: a heading and up to 20 rows of image, program
// counter, routine, line and source. This program carries no traceback records, so routine,
// line and source read Unknown.
#pragma once

#include <string>

namespace omnidir {

constexpr int k_traceback_rows = 20;

// Appends the traceback to a report. `verbose` gives the frame-by-frame dump instead.
void for_stack_trace(std::string& buffer, bool verbose, bool full_source_path);

} // namespace omnidir
