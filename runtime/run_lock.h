// The run-time's one lock. The main thread holds it while it runs statements and gives it up
// only while it waits in a system read or write; a console event, handled on a thread of its
// own, takes it before it closes the units, so it never meets a unit half-changed.
#pragma once

namespace omnidir {

// Taken by the main thread at start-up.
void hold_run_lock();

// Taken by the console event thread; it never gives it back (the process ends).
void take_run_lock_for_event();

// Once the exit handling has begun on the thread that holds the lock, its system calls keep it.
void keep_run_lock_until_exit();

// Gives the lock up for the duration of one blocking system call of the holding thread.
class blocking_call {
  public:
    blocking_call();
    ~blocking_call();
    blocking_call(const blocking_call&) = delete;
    blocking_call& operator=(const blocking_call&) = delete;

  private:
    bool released_;
};

} // namespace omnidir
