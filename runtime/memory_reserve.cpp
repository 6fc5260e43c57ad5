// The memory reserve and the handler of failed allocations.
#include "runtime/memory_reserve.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

#include "platform/os.h"
#include "runtime/diagnostics.h"
#include "runtime/status.h"

namespace omnidir {
namespace {

// Room for the report, its traceback, the system text lines and the exit handling's closes.
constexpr std::size_t k_reserve_size = 64 * 1024;
// The report as it reaches standard error, built without memory.
constexpr std::string_view k_last_resort = "forrtl: severe (41): insufficient virtual memory\r\r\n";

std::unique_ptr<char[]> g_reserve;
bool g_reporting = false;

// Called by operator new when it finds no memory; it never returns, so no caller meets the
// failure half-way through a change it cannot undo.
void on_memory_exhausted() {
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

} // namespace

void keep_memory_reserve() {
    std::set_new_handler(nullptr);
    g_reporting = false;
    if (g_reserve == nullptr) {
        try {
            // Its bytes are never read: left as they come, no page of it is touched until used.
            g_reserve = std::make_unique_for_overwrite<char[]>(k_reserve_size);
        } catch (const std::bad_alloc&) {
            // No reserve: the report falls back to its line alone sooner.
        }
    }
    std::set_new_handler(on_memory_exhausted);
}

} // namespace omnidir
