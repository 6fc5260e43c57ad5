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
    // Subtle: the handler is in place before the reserve is taken, and it never returns, so no
    // allocation from here on throws. A std::bad_alloc thrown when even the exception cannot be
    // allocated would end the process through std::terminate, without a report; and the
    // library's nothrow allocation throws and catches one inside.
    g_reporting = false;
    std::set_new_handler(on_memory_exhausted);
    g_reserve.reset();
    g_reserve = std::make_unique<char[]>(k_reserve_size);
}

} // namespace omnidir
