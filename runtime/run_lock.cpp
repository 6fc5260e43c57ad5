// The run-time's one lock.
#include "runtime/run_lock.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/os.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace omnidir {
namespace {

std::mutex g_lock;
std::thread::id g_main;
bool g_main_holds = false; // read and written by the main thread only
std::atomic<bool> g_keep{false};
thread_local bool t_console_event = false;

bool on_main_thread() {
    return std::this_thread::get_id() == g_main;
}

} // namespace

void hold_run_lock() {
    g_lock.lock();
    g_main = std::this_thread::get_id();
    g_main_holds = true;
}

void take_run_lock_for_event() {
    t_console_event = true;
    g_lock.lock();
}

void keep_run_lock_until_exit() {
    g_keep = true;
}

bool handling_console_event() {
    return t_console_event;
}

bool run_lock_given_up() {
    return on_main_thread() && !g_main_holds;
}

void restart_run_lock() {
    g_keep = false;
    hold_run_lock();
}

void give_up_run_lock_after_run() {
    if (t_console_event) {
        t_console_event = false;
        g_lock.unlock();
    } else if (on_main_thread() && g_main_holds) {
        g_main_holds = false;
        g_lock.unlock();
    }
}

void give_way_to_hang_up(int handle) {
    constexpr auto hang_up = platform::console_event::window_close;
    // Subtle: once the exit handling has begun the lock is kept, and the event could never
    // take it; the failure is then reported as it stands.
    if (t_console_event || g_keep || !on_main_thread() || !platform::console_event_taken(hang_up) ||
        !platform::hung_up(handle))
        return;
    platform::raise_console_event(hang_up);
    blocking_call wait;
    platform::sleep_forever();
}

// Subtle: a blocking call inside another one (a report written while an open waits, say) finds
// the lock already given up and leaves it so; only the outermost takes it back.
blocking_call::blocking_call() : released_(on_main_thread() && g_main_holds && !g_keep) {
    if (released_) {
        g_main_holds = false;
        g_lock.unlock();
    }
}

blocking_call::~blocking_call() {
    if (released_) {
        g_lock.lock();
        g_main_holds = true;
    }
}

} // namespace omnidir
