// What the process has and does that no fake sees: its environment and arguments, the standard
// handles it started with, the system's error texts and codes, its abort, sleep and yield, and
// the tracer and debugger.
#pragma once

#include "platform/system_calls.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace omnidir::platform {

// The standard descriptors that were closed when the process started. Start-up holds each such
// number with /dev/null so that no later open takes it; the run-time still treats it as invalid.
void note_closed_standard_handles();
bool standard_handle_valid(handle h);
// Standard error has been made a valid handle again (platform/os.h, move_onto_standard_error).
void note_standard_error_valid();

// Whether the handle is a terminal (isatty(3)).
bool is_terminal(handle h);

// The system's own text for an error code, with its line end.
std::string error_text(int error);

// The open failures the run-time maps to messages.
enum class open_failure : std::uint8_t {
    not_found,
    too_many_files,
    access_denied,
    no_device,
    already_exists,
    bad_name,
    other
};
open_failure classify_open_error(int error);

// Error codes the run-time tests for by meaning.
bool is_broken_pipe(int error);
bool is_not_seekable(int error);
// The error of a file that is in use in a way that forbids the request (EBUSY).
int file_busy_error();

// Environment lookup: nullptr when unset.
const char* environment(const char* name);

// The command line as the shell split it.
void set_arguments(int argc, char** argv);
const std::vector<std::string>& arguments();

// Ends the process by SIGABRT with its default action (a core dump where the system keeps one).
[[noreturn]] void abort_process();
void yield_processor();

// Whether a debugger (any ptrace tracer) is attached to the process now.
bool tracer_attached();
// The TracerPid field of a /proc/<pid>/status text; 0 when absent or unreadable.
long tracer_pid_in(std::string_view status_text);
// Stops in the attached debugger: SIGTRAP is raised with its disposition set to ignore, so the
// tracer sees it and, when the run is continued (the signal passed on or not), nothing happens.
// Without a tracer it does nothing: a trap nobody takes would end the process.
void break_into_debugger();

// Never returns; the calling thread sleeps until the process ends.
[[noreturn]] void sleep_forever();

// The wait and the wake of a lock word that threads of this process share (the run lock,
// runtime/run_lock.cpp). The calling thread sleeps while the word holds `value`: it returns at
// once when the word holds another, and may return early (a signal), so the caller looks again.
// The wake rouses one sleeper.
void wait_on_word(std::atomic<int>& word, int value);
void wake_one_on_word(std::atomic<int>& word);

} // namespace omnidir::platform
