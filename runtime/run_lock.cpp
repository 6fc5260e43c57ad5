// The run-time's one lock.
#include "runtime/run_lock.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace omnidir {
namespace {

std::mutex g_lock;
std::atomic<bool> g_held_by_main{false};
std::atomic<bool> g_keep{false};
std::thread::id g_main;

} // namespace

void hold_run_lock() {
    g_lock.lock();
    g_main = std::this_thread::get_id();
    g_held_by_main = true;
}

void take_run_lock_for_event() {
    g_lock.lock();
}

void keep_run_lock_until_exit() {
    g_keep = true;
}

blocking_call::blocking_call()
    : released_(g_held_by_main && !g_keep && std::this_thread::get_id() == g_main) {
    if (released_)
        g_lock.unlock();
}

blocking_call::~blocking_call() {
    if (released_)
        g_lock.lock();
}

} // namespace omnidir
