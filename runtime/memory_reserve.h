// Exhausted memory: start-up keeps a reserve, and a failed allocation anywhere frees it and ends
// the run with the report of insufficient virtual memory, through the exit handling.
#pragma once

namespace omnidir {

// Makes every later failed allocation end the run as above, then takes the reserve afresh: when
// the reserve itself cannot be had, the run ends there with the report (or its line alone).
// Start-up calls it once; an in-process run of the dialog calls it before each run.
void keep_memory_reserve();

} // namespace omnidir
