// The memory reserve and the handler of failed allocations.
#include "runtime/memory_reserve.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "platform/os.h"
#include "runtime/diagnostics.h"
#include "runtime/run_lock.h"
#include "runtime/status.h"

namespace omnidir {
namespace {

// Room for the report, its traceback, the system text lines and the exit handling's closes.
constexpr std::size_t k_reserve_size = 64 * 1024;
// The report as it reaches standard error, built without memory.
constexpr std::string_view k_last_resort = "forrtl: severe (41): insufficient virtual memory\r\r\n";

std::unique_ptr<char[]> g_reserve;
bool g_reporting = false;

// The console event's report as it reaches standard error, and its status, kept without memory
// by the event thread before it reports.
constexpr std::string_view k_event_report_head = "forrtl: error (200): program aborting due to ";
constexpr std::string_view k_event_report_tail = " event\r\r\n";
char g_event_line[128];
std::size_t g_event_line_size = 0;
std::uint32_t g_event_status = 0;
bool g_event_kept = false;

// Called by operator new when it finds no memory; it never returns, so no caller meets the
// failure half-way through a change it cannot undo.
void on_memory_exhausted() {
    if (handling_console_event()) {
        // The event's report and the exit handling after it are the event's ending, not one of
        // insufficient memory: the allocation is tried again in the reserve's room, and when
        // even that is gone the event's line alone goes out and the run ends as the event does.
        if (g_reserve != nullptr) {
            g_reserve.reset();
            return;
        }
        platform::write_all(platform::k_stderr, g_event_line, g_event_line_size);
        platform::exit_process(g_event_status);
    }
    end_for_want_of_memory();
}

} // namespace

void end_for_want_of_memory() {
    if (g_reporting) {
        // The report ran out of room even so: the line alone, then the end.
        platform::write_all(platform::k_stderr, k_last_resort.data(), k_last_resort.size());
        platform::exit_process(code_of(status::insufficient_memory));
    }
    g_reporting = true;
    g_reserve.reset();
    for__issue_diagnostic(status::insufficient_memory, {});
    // A debugger took the report: the run cannot go on without the memory.
    platform::exit_process(code_of(status::insufficient_memory));
}

void keep_memory_reserve() {
    // Subtle: the handler is in place before the reserve is taken, and it never returns, so no
    // allocation from here on throws. A std::bad_alloc thrown when even the exception cannot be
    // allocated would end the process through std::terminate, without a report; and the
    // library's nothrow allocation throws and catches one inside.
    g_reporting = false;
    std::set_new_handler(on_memory_exhausted);
    g_reserve.reset();
    // Its bytes are never read: left as they come, no page of it is touched until used.
    g_reserve = std::make_unique_for_overwrite<char[]>(k_reserve_size);
}

void keep_event_ending(std::string_view event_name, std::uint32_t exit_status) {
    const std::string_view parts[] = {k_event_report_head, event_name, k_event_report_tail};
    std::size_t n = 0;
    for (std::string_view part : parts) {
        const std::size_t take = std::min(part.size(), sizeof g_event_line - n);
        std::memcpy(g_event_line + n, part.data(), take);
        n += take;
    }
    g_event_line_size = n;
    g_event_status = exit_status;
    g_event_kept = true;
}

std::uint32_t severe_exit_status(std::uint32_t status) {
    return handling_console_event() && g_event_kept ? g_event_status : status;
}

void event_report_made() {
    g_event_line_size = 0;
}

} // namespace omnidir
