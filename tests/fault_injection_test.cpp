// Every system call of a whole session failing in turn, and memory running out at every
// allocation of it, the start-up's included: whatever fails, the run ends with no crash and no
// endless loop; an interrupted call and a short write change nothing at all; any other failure
// gives a report line and a status that is not 0; and the log file is either untouched or the clean
// run's records up to one of their ends. With a console event pending, every call of the run and
// of the event's own ending failing in turn: the run ends as the event does, with its report line
// and its status, whatever else is reported on the way.
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace omnidir {
namespace {

using fake::outcome;
using fake::session;
using fake::source_kind;

constexpr std::uint32_t k_insufficient_memory = 0xC0000029u;

struct session_case {
    const char* name;
    session s;
    std::uint32_t clean_status;
};

std::string old_log() {
    std::string text;
    while (text.size() < 3000)
        text += "an older run's line\n";
    return text.substr(0, 3000);
}

const session_case k_sessions[] = {
    {"typical_with_log_file",
     {source_kind::regular_file,
      source_kind::terminal,
      "y\nlog.txt\n30 90\n60 60\n0 0\n",
      old_log(),
      {},
      {}},
     0},
    {"end_of_input",
     {source_kind::peekable_pipe, source_kind::pipe, "y\nlog.txt\n30 90\n", std::nullopt, {}, {}},
     0xC0000018u},
    {"math_error",
     {source_kind::terminal, source_kind::terminal, "y\nlog.txt\n30 360\n", std::nullopt, {}, {}},
     3},
    // The report redirected to a file and copied to the diagnostic log.
    {"end_of_input_reported_to_files",
     {source_kind::pipe,
      source_kind::pipe,
      "y\nlog.txt\n30 90\n",
      std::nullopt,
      {},
      {{"FORT0", "report.txt"}, {"FOR_DIAGNOSTIC_LOG_FILE", "diag.log"}}},
     0xC0000018u},
    // Standard output collecting results with `>>`: what it held stays in front of the run's
    // bytes whatever fails.
    {"appending_to_standard_output",
     {source_kind::pipe,
      source_kind::regular_file,
      "y\nlog.txt\n30 90\n0 0\n",
      old_log(),
      {},
      {},
      SIZE_MAX,
      ENOSPC,
      "results of an earlier run\r\n"},
     0},
    // Refused at the open of unit 6, whose FORT6 file another run holds as its log: the file
    // stays as that run has it whatever fails.
    {"fort6_file_held_by_another_run",
     {source_kind::pipe,
      source_kind::pipe,
      "n\n45 45\n0 0\n",
      old_log(),
      {},
      {{"FORT6", "log.txt"}},
      SIZE_MAX,
      ENOSPC,
      std::nullopt,
      true},
     0xC000001Eu},
    // Refused at the open of the log, which is standard input: the answers stay as they are.
    {"log_named_as_standard_input",
     {source_kind::regular_file,
      source_kind::pipe,
      "y\nlog.txt\n30 90\n0 0\n",
      "y\nlog.txt\n30 90\n0 0\n",
      {},
      {},
      SIZE_MAX,
      ENOSPC,
      std::nullopt,
      false,
      true},
     0xC000001Eu},
    // Refused at the open of the log, which is the file standard output appends to (`>>`):
    // what the file held stays in front, and only standard output's own bytes follow it.
    {"log_named_as_standard_output",
     {source_kind::pipe,
      source_kind::regular_file,
      "y\nlog.txt\n30 90\n0 0\n",
      "results of an earlier run\r\n",
      {},
      {},
      SIZE_MAX,
      ENOSPC,
      std::nullopt,
      false,
      false,
      SIZE_MAX,
      SIZE_MAX,
      platform::console_event::control_c,
      true},
     0xC000001Eu},
    // Refused at the open of the log, which is the file FORT5 reads the answers from: the
    // answers stay as they are.
    {"log_named_as_fort5_file",
     {source_kind::pipe,
      source_kind::terminal,
      "",
      "y\nlog.txt\n30 90\n0 0\n",
      {},
      {{"FORT5", "log.txt"}}},
     0xC000001Eu},
};

// Where the report goes: standard error, or the file FORT0 names.
std::string reports(const outcome& o) {
    const auto redirected = o.files.find("report.txt");
    return o.err + (redirected != o.files.end() ? redirected->second : std::string());
}

void PrintTo(const session_case& c, std::ostream* os) {
    *os << c.name;
}

struct failure_kind {
    const char* name;
    int error;
    bool short_write;
    bool unnoticed; // the retry above the call makes it as if nothing had happened
};

constexpr failure_kind k_failures[] = {
    {"EIO", EIO, false, false},     {"ENOSPC", ENOSPC, false, false},
    {"EINTR", EINTR, false, true},  {"EAGAIN", EAGAIN, false, false},
    {"short write", 0, true, true},
};

std::string where(const outcome& clean, std::size_t k, const char* kind) {
    const fake::call_record& c = clean.calls[k];
    return std::string(kind) + " at call " + std::to_string(k) + " (" + fake::call_name(c.c) +
           " on handle " + std::to_string(c.h) + ")";
}

// The run every injection is compared with. Subtle: the first run of a process makes the
// allocations that last for the process (a function's static table, say), so the reference is
// the second.
outcome clean_run(const session& s) {
    fake::run_session(s);
    return fake::run_session(s);
}

class FaultInjection : public ::testing::TestWithParam<session_case> {};

TEST_P(FaultInjection, EveryCallFailingInTurn) {
    const session_case& sc = GetParam();
    const outcome clean = clean_run(sc.s);
    ASSERT_TRUE(clean.ended) << clean.escaped;
    ASSERT_EQ(clean.status, sc.clean_status) << clean.err;
    ASSERT_EQ(fake::appended_output_problem(sc.s, clean), "");
    ASSERT_FALSE(clean.calls.empty());

    std::map<std::string, std::size_t> met; // injections that met their call, per kind
    std::size_t points = 0;
    for (std::size_t k = 0; k < clean.calls.size(); ++k) {
        for (const failure_kind& f : k_failures) {
            if (f.short_write && clean.calls[k].c != fake::call::write)
                continue;
            ++points;
            const outcome o = fake::run_session(sc.s, {k, f.error, f.short_write});
            const std::string at = where(clean, k, f.name);
            ASSERT_TRUE(o.ended) << at << ": " << o.escaped;
            if (o.injected)
                ++met[f.name];
            EXPECT_TRUE(o.injected) << at << ": the run never made the call";
            if (f.unnoticed || fake::falls_back(clean.calls[k].c)) {
                EXPECT_EQ(o.status, clean.status) << at;
                EXPECT_EQ(o.out, clean.out) << at;
                EXPECT_EQ(o.err, clean.err) << at;
                EXPECT_EQ(o.log, clean.log) << at;
                EXPECT_EQ(o.files, clean.files) << at;
                continue;
            }
            EXPECT_EQ(fake::appended_output_problem(sc.s, o), "") << at;
            EXPECT_NE(o.status & 0xFFu, 0u) << at << "\n" << o.err;
            // A report that cannot reach standard error is the one exception.
            const bool report_failed =
                clean.calls[k].c == fake::call::write && clean.calls[k].h == platform::k_stderr;
            if (!report_failed) {
                EXPECT_TRUE(fake::has_report_line(reports(o))) << at << "\n" << reports(o);
            }
            EXPECT_EQ(fake::session_log_problem(sc.s, o, clean), "") << at << "\n"
                                                                     << (o.log ? *o.log : "");
        }
    }
    std::size_t all_met = 0;
    std::cout << "[ points   ] " << sc.name << ": " << clean.calls.size() << " calls, " << points
              << " injections:";
    for (const auto& [kind, n] : met) {
        std::cout << " " << kind << " " << n;
        all_met += n;
    }
    std::cout << "\n";
    EXPECT_EQ(all_met, points);
}

TEST_P(FaultInjection, MemoryRunningOutAtEveryAllocation) {
    const session_case& sc = GetParam();
    const outcome clean = clean_run(sc.s);
    ASSERT_TRUE(clean.ended) << clean.escaped;
    ASSERT_GT(clean.allocations, 0u);
    std::size_t failed = 0;
    for (std::size_t k = 0; k < clean.allocations; ++k) {
        const outcome o = fake::run_session(sc.s, {}, k);
        const std::string at = "memory gone from allocation " + std::to_string(k);
        ASSERT_TRUE(o.ended) << at << ": " << o.escaped;
        if (o.allocation_failed)
            ++failed;
        EXPECT_TRUE(o.allocation_failed) << at;
        EXPECT_FALSE(o.allocation_threw) << at;
        EXPECT_EQ(o.status, k_insufficient_memory) << at << "\n" << o.err;
        EXPECT_NE(reports(o).find("forrtl: severe (41): insufficient virtual memory\r\r\n"),
                  std::string::npos)
            << at << "\n"
            << reports(o);
        EXPECT_EQ(fake::session_log_problem(sc.s, o, clean), "") << at;
        EXPECT_EQ(fake::appended_output_problem(sc.s, o), "") << at;
    }
    std::cout << "[ points   ] " << sc.name << ": " << clean.allocations << " allocations, "
              << failed << " made to fail\n";
    EXPECT_EQ(failed, clean.allocations);
}

TEST(FaultInjection, TheSessionsMakeEveryCallOfTheTable) {
    std::set<fake::call> made;
    for (const session_case& sc : k_sessions)
        for (const fake::call_record& c : clean_run(sc.s).calls)
            made.insert(c.c);
    for (std::size_t i = 0; i < fake::k_call_kinds; ++i) {
        // Asked only when a terminal's read or write has failed, and it cannot fail itself.
        if (static_cast<fake::call>(i) == fake::call::hung_up)
            continue;
        // Made only when an open meets the descriptor limit (its own test below).
        if (static_cast<fake::call>(i) == fake::call::stop_peeking)
            continue;
        EXPECT_EQ(made.count(static_cast<fake::call>(i)), 1u)
            << fake::call_name(static_cast<fake::call>(i)) << ": no session makes it";
    }
}

TEST(ExhaustedMemory, TheReportIsMadeWholeFromTheReserve) {
    // The diagnostic log receives the report only by the report's own path, which needs memory;
    // the last-resort line that needs none goes to standard error alone.
    session s = k_sessions[0].s;
    s.variables = {{"FOR_DIAGNOSTIC_LOG_FILE", "diag.log"}};
    const outcome clean = clean_run(s);
    ASSERT_EQ(clean.status, 0u);
    // Without the start-up's allocations there is no reserve to make it from.
    for (std::size_t k = clean.start_up_allocations; k < clean.allocations; ++k) {
        outcome o = fake::run_session(s, {}, k);
        EXPECT_EQ(o.status, k_insufficient_memory) << k;
        EXPECT_EQ(o.files["diag.log"], "forrtl: severe (41): insufficient virtual memory\r\r\n")
            << "memory gone from allocation " << k;
    }
}

TEST(DescriptorLimit, AnOpenAtTheLimitTakesThePeeksDescriptorsAndTheRunGoesOn) {
    // Room for two descriptors beyond the standard three: the peek's private pipe takes both,
    // and the log's open meets the limit. The pipe is given up, the open tried once more, and the
    // run is the clean run byte for byte, the rest of standard input read a byte at a time. With
    // room for one only, peeking never starts and the log opens at once.
    session s{source_kind::peekable_pipe,
              source_kind::pipe,
              "y\nlog.txt\n30 90\n0 0\n",
              std::nullopt,
              {},
              {}};
    const outcome clean = clean_run(s);
    ASSERT_EQ(clean.status, 0u);
    for (const std::size_t room : {1u, 2u, 3u}) {
        s.descriptor_room = room;
        const outcome o = fake::run_session(s);
        EXPECT_EQ(o.status, clean.status) << room << "\n" << o.err;
        EXPECT_EQ(o.out, clean.out) << room;
        EXPECT_EQ(o.err, clean.err) << room;
        EXPECT_EQ(o.log, clean.log) << room;
        std::size_t stops = 0;
        for (const fake::call_record& c : o.calls)
            stops += c.c == fake::call::stop_peeking ? 1 : 0;
        EXPECT_EQ(stops, room == 2 ? 1u : 0u) << room;
    }
}

TEST(ExhaustedMemory, FromTheStartUpOnTheRunEndsWithTheReport) {
    // Each run follows one that ran out of memory, and so gave its reserve up: the start-up takes
    // a reserve again, and the memory is gone from its first allocation on, or from a later one.
    const session& s = k_sessions[0].s;
    for (std::size_t k = 0; k < 3; ++k) {
        fake::run_session(s, {}, 0);
        const outcome o = fake::run_session(s, {}, k);
        const std::string at = "memory gone from allocation " + std::to_string(k);
        EXPECT_TRUE(o.allocation_failed) << at;
        EXPECT_FALSE(o.allocation_threw) << at;
        EXPECT_EQ(o.status, k_insufficient_memory) << at;
        EXPECT_EQ(o.err, "forrtl: severe (41): insufficient virtual memory\r\r\n") << at;
        EXPECT_EQ(o.log, s.old_log) << at; // untouched
    }
}

struct event_case {
    platform::console_event event;
    const char* name;
    std::uint32_t status;
};

constexpr event_case k_events[] = {
    {platform::console_event::control_c, "control-C", 130},
    {platform::console_event::control_break, "control-BREAK", 1},
    {platform::console_event::window_close, "window-CLOSE", 2},
};

std::string event_report(const event_case& e) {
    return std::string("forrtl: error (200): program aborting due to ") + e.name + " event\r\r\n";
}

bool closes_the_log(const outcome& o) {
    for (std::size_t k = *o.event_taken_at; k < o.calls.size(); ++k)
        if (o.calls[k].c == fake::call::close && o.calls[k].h == fake::k_first_named_handle)
            return true;
    return false;
}

// The event pending from the latest call of the run at which it is taken and its exit handling
// closes the log (the first file the run opens by name): every unit is connected then, the log
// holds the records before it, and no statement holds the log.
session with_event_late(const session& s, const outcome& clean, const event_case& e) {
    session pending = s;
    pending.event = e.event;
    for (std::size_t k = clean.calls.size(); k-- > 0;) {
        pending.event_from = k;
        const outcome o = fake::run_session(pending);
        if (o.event_taken_at && closes_the_log(o))
            return pending;
    }
    ADD_FAILURE() << "no point of the run where an event closes the log";
    return pending;
}

struct event_session_case {
    const char* name;
    std::size_t session; // in k_sessions
    event_case event;
};

void PrintTo(const event_session_case& c, std::ostream* os) {
    *os << c.name;
}

// Each event with the typical session, and one event with every other session.
const event_session_case k_event_sessions[] = {
    {"typical_control_c", 0, k_events[0]},
    {"typical_control_break", 0, k_events[1]},
    {"typical_window_close", 0, k_events[2]},
    {"end_of_input_control_c", 1, k_events[0]},
    {"math_error_window_close", 2, k_events[2]},
    {"reported_to_files_control_break", 3, k_events[1]},
    {"appending_window_close", 4, k_events[2]},
    {"fort5_file_as_log_control_c", 8, k_events[0]},
};

class ConsoleEventPending : public ::testing::TestWithParam<event_session_case> {};

TEST_P(ConsoleEventPending, EveryCallFailingInTurnTheRunEndsAsTheEventDoes) {
    const event_session_case& ec = GetParam();
    const session_case& sc = k_sessions[ec.session];
    const outcome clean = clean_run(sc.s);
    ASSERT_EQ(clean.status, sc.clean_status) << clean.err;
    const session s = with_event_late(sc.s, clean, ec.event);
    const outcome clean_event = fake::run_session(s);
    ASSERT_TRUE(clean_event.ended) << clean_event.escaped;
    ASSERT_TRUE(clean_event.event_taken_at.has_value());
    ASSERT_EQ(clean_event.status, ec.event.status) << clean_event.err;
    // The event may come while a report of the run's own is written: its line follows that one.
    ASSERT_NE(reports(clean_event).find(event_report(ec.event)), std::string::npos)
        << reports(clean_event);
    ASSERT_EQ(fake::session_log_problem(sc.s, clean_event, clean), "");

    const std::size_t from = *clean_event.event_taken_at;
    std::size_t taken = 0;
    std::size_t points = 0;
    for (std::size_t k = 0; k < clean_event.calls.size(); ++k) {
        for (const failure_kind& f : k_failures) {
            if (f.short_write && clean_event.calls[k].c != fake::call::write)
                continue;
            ++points;
            const outcome o = fake::run_session(s, {k, f.error, f.short_write});
            const std::string at = where(clean_event, k, f.name);
            ASSERT_TRUE(o.ended) << at << ": " << o.escaped;
            EXPECT_EQ(fake::session_log_problem(sc.s, o, clean), "") << at << "\n"
                                                                     << (o.log ? *o.log : "");
            EXPECT_EQ(fake::appended_output_problem(sc.s, o), "") << at;
            if (!o.event_taken_at) {
                // A failure before the event came ended the run first, with its own report.
                EXPECT_LT(k, from) << at << ": the event was never taken";
                EXPECT_NE(o.status & 0xFFu, 0u) << at << "\n" << o.err;
                continue;
            }
            ++taken;
            EXPECT_EQ(o.status, ec.event.status) << at << "\n" << reports(o);
            if (k >= from && (f.unnoticed || fake::falls_back(clean_event.calls[k].c))) {
                EXPECT_EQ(o.out, clean_event.out) << at;
                EXPECT_EQ(o.err, clean_event.err) << at;
                EXPECT_EQ(o.files, clean_event.files) << at;
                continue;
            }
            // The event's report line whole, unless the write that carries it is the one made
            // to fail.
            const bool report_failed = clean_event.calls[k].c == fake::call::write &&
                                       clean_event.calls[k].h == platform::k_stderr;
            if (!report_failed) {
                EXPECT_NE(reports(o).find(event_report(ec.event)), std::string::npos) << at << "\n"
                                                                                      << reports(o);
            }
        }
    }
    std::cout << "[ points   ] " << ec.name << ": event taken at call " << from << " of "
              << clean_event.calls.size() << ", " << points << " injections, " << taken
              << " ending with the event\n";
    EXPECT_GT(taken, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ConsoleEventPending, ::testing::ValuesIn(k_event_sessions),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ConsoleEventPending, AFailedCloseInTheEventsEndingAddsItsReportAndKeepsTheEventsStatus) {
    // The log's close at the exit handling fails: its system text line and its CLOSE error
    // follow the event's report, and the run still ends with the event's status.
    const session& typical = k_sessions[0].s;
    const outcome clean = clean_run(typical);
    for (const event_case& e : k_events) {
        const session s = with_event_late(typical, clean, e);
        const outcome clean_event = fake::run_session(s);
        ASSERT_TRUE(clean_event.event_taken_at.has_value()) << e.name;
        std::size_t close_at = SIZE_MAX;
        for (std::size_t k = *clean_event.event_taken_at; k < clean_event.calls.size(); ++k)
            if (clean_event.calls[k].c == fake::call::close &&
                clean_event.calls[k].h >= fake::k_first_named_handle)
                close_at = k;
        ASSERT_NE(close_at, SIZE_MAX) << e.name << ": the log is not closed in the event's ending";
        const outcome o = fake::run_session(s, {close_at, EIO, false});
        EXPECT_TRUE(o.injected) << e.name;
        EXPECT_EQ(o.status, e.status) << e.name;
        EXPECT_EQ(o.err, event_report(e) + "forrtl: Input/output error\r\n" +
                             "forrtl: severe (28): CLOSE error, unit 66, file log.txt\r\r\n")
            << e.name;
        EXPECT_EQ(o.log, clean_event.log) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, FaultInjection, ::testing::ValuesIn(k_sessions),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace omnidir
