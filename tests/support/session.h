// A whole run of the dialog inside the test process, on the fake system: standard input, the
// command line, a few variables and an existing log file as the session gives them, a failure
// injected at one call or memory running out at one allocation, and what the run left behind.
// Also the invariants every run keeps however it ends. Header-only, for the fault tests and the
// whole-program fuzz target.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/dialog_driver.h"
#include "runtime/diagnostics.h"
#include "runtime/exception_info.h"
#include "runtime/run_lock.h"
#include "runtime/startup.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/fake_system.h"

namespace omnidir::fake {

constexpr const char* k_log_name = "log.txt";

struct session {
    source_kind stdin_kind = source_kind::pipe;
    source_kind stdout_kind = source_kind::terminal;
    std::string input;
    std::optional<std::string> old_log; // the log file's contents before the run, if it exists
    std::vector<std::string> words;     // after the program's name
    std::vector<std::pair<std::string, std::string>> variables;
    // The log file holds this many bytes at most; a write that reaches it fails with the error.
    std::size_t log_capacity = SIZE_MAX;
    int log_full_error = ENOSPC;
    // Standard output a regular file with these contents, opened for appending (`>>`).
    std::optional<std::string> appended_output = std::nullopt;
    // Another run holds the log file.
    bool log_held_elsewhere = false;
    // Standard input is read from the log file, which holds the input (`< log.txt`).
    bool input_is_log = false;
    // Descriptors beyond the standard three that the run may hold (a ulimit -n).
    std::size_t descriptor_room = SIZE_MAX;
    // A console event pending from the call of this index on, taken where the event thread can
    // take the run lock: the run holds the lock as a process does.
    std::size_t event_from = SIZE_MAX;
    platform::console_event event = platform::console_event::control_c;
    // Standard output writes the log file (`> log.txt`, or `>> log.txt` holding old_log).
    bool output_is_log = false;
};

struct outcome {
    std::uint32_t status = 0;
    bool ended = false;  // by the run-time's exit
    std::string escaped; // what else left the dialog, if anything did
    std::string out;
    std::string err;
    std::optional<std::string> log;
    std::map<std::string, std::string> files; // every file by name, the log among them
    std::vector<call_record> calls;
    std::size_t allocations = 0;
    std::size_t start_up_allocations = 0;      // of them, the start-up's own (the first ones)
    bool injected = false;                     // the injection met its call
    std::optional<std::size_t> event_taken_at; // the call in which the pending event was taken
    bool allocation_failed = false;
    bool allocation_threw = false; // which a process out of memory cannot survive
};

inline outcome run_session(const session& s, const injection& at = {},
                           std::size_t exhaust_from = SIZE_MAX) {
    clear_run_time_variables();
    for (const auto& [name, value] : s.variables)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words = {"omnidir"};
    words.insert(words.end(), s.words.begin(), s.words.end());
    set_words(words);
    restart_report_redirection();
    outcome o;
    {
        system sys(s.stdin_kind, s.input, s.stdout_kind);
        if (s.input_is_log) {
            sys.standard_input_from(k_log_name, s.input);
        } else if (s.output_is_log) {
            sys.standard_stream_to(platform::k_stdout, k_log_name, s.old_log.value_or(""),
                                   s.old_log.has_value());
        } else if (s.old_log || s.log_capacity != SIZE_MAX) {
            input_stream& log =
                sys.add_file(k_log_name, source_kind::regular_file, s.old_log.value_or(""));
            log.capacity = s.log_capacity;
            log.full_error = s.log_full_error;
            log.held_elsewhere = s.log_held_elsewhere;
        }
        if (s.appended_output)
            sys.append_standard_output(*s.appended_output);
        sys.inject(at);
        sys.limit_descriptors(s.descriptor_room);
        const bool event = s.event_from != SIZE_MAX;
        if (event) {
            sys.make_event_pending(s.event_from, s.event);
            restart_run_lock();
        }
        count_allocations(exhaust_from);
        try {
            // The start-up's memory is taken as a process takes it, in the allocations counted.
            // The exception information goes again: the reports of these runs carry no
            // traceback, whose addresses would differ from one build to the next.
            take_start_up_memory();
            release_exception_information();
            o.start_up_allocations = g_allocations.count;
            dialog_driver();
        } catch (const run_ended& e) {
            o.ended = true;
            o.status = e.status;
        } catch (const std::exception& e) {
            o.escaped = e.what();
        } catch (const runaway&) {
            o.escaped = "the run made calls without end";
        }
        stop_counting_allocations();
        if (event)
            give_up_run_lock_after_run();
        o.event_taken_at = sys.event_taken_at();
        o.allocations = g_allocations.count;
        o.allocation_failed = g_allocations.failed;
        o.allocation_threw = g_allocations.threw;
        o.out = sys.out();
        o.err = sys.err();
        if (sys.exists(k_log_name))
            o.log = sys.contents(k_log_name);
        for (const auto& [name, file] : sys.files())
            o.files[name] = file.bytes;
        o.calls = sys.calls();
        o.injected = sys.injected();
    }
    clear_run_time_variables();
    set_words({});
    return o;
}

// Standard output appended to: what it held before the run must stay its first bytes, however
// the run ended. Returns what is wrong, or nothing.
inline std::string appended_output_problem(const session& s, const outcome& o) {
    if (!s.appended_output)
        return {};
    const auto it = o.files.find("<stdout>");
    if (it == o.files.end())
        return "standard output is gone";
    if (it->second.compare(0, s.appended_output->size(), *s.appended_output) != 0)
        return "standard output lost what it held before the run";
    return {};
}

inline bool ends_at_record_boundary(const std::string& log) {
    return log.empty() || (log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0);
}

inline bool has_report_line(const std::string& err) {
    return err.find("forrtl: severe (") != std::string::npos ||
           err.find("run-time error M") != std::string::npos;
}

// The log a failed run leaves: the old file untouched, or the clean run's records up to one of
// their ends; untouched whenever the clean run leaves it so (a run refused the file). Returns
// what is wrong, or nothing.
inline std::string log_problem(const std::optional<std::string>& log,
                               const std::optional<std::string>& clean,
                               const std::optional<std::string>& old) {
    if (!log || log == old)
        return {};
    if (clean == old)
        return "the log changed, where the clean run leaves it as it was";
    if (!ends_at_record_boundary(*log))
        return "the log ends inside a record";
    if (!clean || clean->compare(0, log->size(), *log) != 0 || log->size() > clean->size())
        return "the log is not a prefix of the clean run's";
    return {};
}

// The log file a run leaves, by the session: standard output's own file holds what it held
// before and then standard output's bytes, nothing else; any other log is judged by
// log_problem against the clean run's. Returns what is wrong, or nothing.
inline std::string session_log_problem(const session& s, const outcome& o, const outcome& clean) {
    if (!s.output_is_log)
        return log_problem(o.log, clean.log, s.old_log);
    if (!o.log)
        return "standard output's file is gone";
    if (*o.log != s.old_log.value_or("") + o.out)
        return "standard output's file holds more than what it held and standard output's bytes";
    return {};
}

} // namespace omnidir::fake
