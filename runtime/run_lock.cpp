// The run-time's one lock.
#include "runtime/run_lock.h"

#include <atomic>
#include <thread>

#include "platform/os.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace omnidir {
namespace {

// The lock itself, a word the threads wait on: 0 free, 1 held, 2 held with a thread that may be
// waiting for it. Subtle: a word of its own rather than a library mutex, because the main thread
// gives it up and takes it back around every console write and read, and the library's lock and
// unlock cost more than the rest of the wait; a free lock is taken and given up by one atomic
// exchange each, and the system is called only when a thread waits (or is to be woken), as the
// library's lock calls it.
std::atomic<int> g_word{0};

[[gnu::noinline]] void lock_contended() {
    if (g_word.load(std::memory_order_relaxed) == 2)
        platform::wait_on_word(g_word, 2);
    while (g_word.exchange(2, std::memory_order_acquire) != 0)
        platform::wait_on_word(g_word, 2);
}

void lock() {
    int expected = 0;
    if (!g_word.compare_exchange_strong(expected, 1, std::memory_order_acquire)) [[unlikely]]
        lock_contended();
}

void unlock() {
    if (g_word.exchange(0, std::memory_order_release) == 2) [[unlikely]]
        platform::wake_one_on_word(g_word);
}

std::thread::id g_main;
bool g_main_holds = false; // read and written by the main thread only
std::atomic<bool> g_keep{false};
thread_local bool t_console_event = false;

bool on_main_thread() {
    return std::this_thread::get_id() == g_main;
}

} // namespace

void hold_run_lock() {
    lock();
    g_main = std::this_thread::get_id();
    g_main_holds = true;
}

void take_run_lock_for_event() {
    t_console_event = true;
    lock();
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
        unlock();
    } else if (on_main_thread() && g_main_holds) {
        g_main_holds = false;
        unlock();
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
        unlock();
    }
}

blocking_call::~blocking_call() {
    if (released_) {
        lock();
        g_main_holds = true;
    }
}

} // namespace omnidir
