// The traceback that follows a severe report: a heading and up to 20 rows of image, program
// counter, routine, line and source. This program carries no traceback records, so routine,
// line and source read Unknown.
#pragma once

#include <cstddef>
#include <string>

namespace omnidir {

struct exception_info;

constexpr int k_traceback_rows = 20;
// The verbose dump stops before the report would outgrow its buffer.
constexpr std::size_t k_report_buffer_size = 16384;

// Appends the traceback to a report. With an exception recorded in `info` (which may be null)
// the walk starts at the faulting frame. `verbose` gives the register dump of the exception and
// the frame-by-frame dump instead of the table.
void for_stack_trace(std::string& buffer, bool verbose, bool full_source_path,
                     const exception_info* info);

} // namespace omnidir
