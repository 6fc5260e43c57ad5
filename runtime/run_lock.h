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

// Whether the calling thread took the lock for a console event. Such a thread must not wait on
// anything that only another event could end: it holds the lock until the process ends.
bool handling_console_event();

// A terminal whose other end has closed fails a read or write (or ends a read) before the
// hang-up's signal reaches the event thread, if it ever does: only the session leader is sure
// to get it. When the handle is such a terminal and the run takes hang-ups, the hang-up is
// raised here and the calling thread gives the lock up for good, so that the run ends as the
// hang-up does (window-CLOSE) rather than as a read or write error. Returns otherwise.
void give_way_to_hang_up(int handle);

// Whether the main thread has given the lock up for one of its blocking calls now, where a
// console event can take it. Asked on the main thread.
bool run_lock_given_up();

// For a process that runs the dialog more than once (the tests): the calling thread becomes the
// main thread holding the lock, as the start-up leaves it, with nothing kept from a run before;
// at the end of such a run the thread holding the lock (the main thread, or the one that took it
// for a console event) gives it up again.
void restart_run_lock();
void give_up_run_lock_after_run();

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
