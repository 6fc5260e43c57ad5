// Exhausted memory: start-up keeps a reserve, and a failed allocation anywhere frees it and ends
// the run with the report of insufficient virtual memory, through the exit handling.
#pragma once

#include <cstdint>
#include <string_view>

namespace omnidir {

// Makes every later failed allocation end the run as above, then takes the reserve afresh: when
// the reserve itself cannot be had, the run ends there with the report (or its line alone).
// Start-up calls it once; an in-process run of the dialog calls it before each run.
void keep_memory_reserve();

// Ends the run with the report of insufficient virtual memory, made from the reserve: the end of
// every failed allocation, and of a start-up that cannot have what it needs from the system
// (the console event thread's stack).
[[noreturn]] void end_for_want_of_memory();

// The console event thread, before it reports the event: its report and its exit handling take
// their memory from the reserve, as every report does, and a failed allocation on that thread
// never turns the event's ending into one of insufficient memory. With no room even in the
// reserve, the event's report line alone is written and the run ends with the event's status.
void keep_event_ending(std::string_view event_name, std::uint32_t exit_status);
// The status a severe report ends the run with: its own, but on the event thread, once the
// event's ending is kept, the event's. A close that fails in the event's exit handling adds its
// report, and a script still tells the interrupted run by its status.
std::uint32_t severe_exit_status(std::uint32_t status);
// The event's report has gone out: from here on a run out of memory ends with its status alone.
void event_report_made();

} // namespace omnidir
