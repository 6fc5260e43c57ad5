// The whole dialog, in-process on the fake system, from arbitrary bytes. The first byte chooses
// what standard input and output are and whether an old log.txt exists; the next two choose a
// system call to fail and how (mostly none). The rest is split at 0xFF bytes into standard input,
// the command-line words (one per line) and variables (lines "digit=value", the digit choosing
// the name). The run is made clean, then with the failure, and the invariants of every run are
// checked: it ends by the run-time's exit; a clean stop reports nothing; an interrupted call or a
// short write changes nothing; any other failure that was met gives a report and a status that
// is not 0, unless an open's own retry connected after it; and log.txt is left untouched or holds
// the clean run's records up to one of their ends.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/environment.h"
#include "tests/support/session.h"

namespace {

using omnidir::fake::outcome;
using omnidir::fake::session;
using omnidir::fake::source_kind;

constexpr const char* k_variables[] = {"FORT5", "FORT6", "FOR_DIAGNOSTIC_LOG_FILE",
                                       "FOR_DISABLE_DIAGNOSTIC_DISPLAY", "FOR_DISABLE_STACK_TRACE"};
constexpr std::size_t k_variable_count = sizeof k_variables / sizeof k_variables[0];
constexpr char k_separator = '\xFF';
constexpr int k_source_kinds = 3;
constexpr std::uint8_t k_old_log_bit = 0x80;

struct failure {
    int error;
    bool short_write;
    bool unnoticed;
};
// Index 0 and the ones past the table: no failure.
constexpr failure k_failures[] = {{EIO, false, false},
                                  {ENOSPC, false, false},
                                  {EINTR, false, true},
                                  {EAGAIN, false, false},
                                  {0, true, true}};
constexpr std::size_t k_failure_choices = 16;

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        lines.emplace_back(text.substr(0, lf));
        if (lf == std::string_view::npos)
            break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// The failure made in the run being checked, for the report of a broken invariant.
struct made_failure {
    std::size_t at = SIZE_MAX;
    const char* call = "";
    int h = 0;
    int error = 0;
    bool short_write = false;
} g_failure;

[[noreturn]] void fault(const char* broken, const outcome& o) {
    if (g_failure.at != SIZE_MAX)
        std::fprintf(stderr, "session_fuzz: call %zu (%s on handle %d) failed with errno %d%s\n",
                     g_failure.at, g_failure.call, g_failure.h, g_failure.error,
                     g_failure.short_write ? ", a short write" : "");
    std::fprintf(stderr, "session_fuzz: %s (status %u)\n--- standard error:\n%s\n", broken,
                 o.status, o.err.c_str());
    __builtin_trap();
}

void check_ended(const outcome& o) {
    if (!o.ended)
        fault(o.escaped.c_str(), o);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t k_head = 3;
    if (size < k_head)
        return 0;
    session s;
    s.stdin_kind = static_cast<source_kind>(data[0] % k_source_kinds);
    s.stdout_kind = static_cast<source_kind>(data[0] / k_source_kinds % k_source_kinds);
    if ((data[0] & k_old_log_bit) != 0)
        s.old_log = "an older run's line\n";
    const std::size_t fail_at = data[1];
    const std::size_t fail_how = data[2] % k_failure_choices;

    std::string_view rest(reinterpret_cast<const char*>(data) + k_head, size - k_head);
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        const std::size_t sep = rest.find(k_separator);
        parts[i] = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
    }
    parts[2] = rest;
    s.input = std::string(parts[0]);
    s.words = lines_of(parts[1]);
    bool log_shared = false; // another connection reads or writes the log's file too
    bool display = true;     // reports reach standard error
    std::string report_file; // or this file instead
    for (const std::string& line : lines_of(parts[2])) {
        if (line.size() < 2 || line[1] != '=' || line[0] < '0' ||
            static_cast<std::size_t>(line[0] - '0') >= k_variable_count)
            continue;
        const char* name = k_variables[line[0] - '0'];
        std::string value = line.substr(2);
        if (value.find('\0') != std::string::npos)
            continue;
        if (value == omnidir::fake::k_log_name)
            log_shared = true;
        if (std::string_view(name) == "FOR_DISABLE_DIAGNOSTIC_DISPLAY" &&
            omnidir::switch_value_set(value.c_str()))
            display = false;
        if (std::string_view(name) == "FORT0")
            report_file = value;
        s.variables.emplace_back(name, std::move(value));
    }

    g_failure = {};
    const outcome clean = omnidir::fake::run_session(s);
    check_ended(clean);
    const auto reports = [&](const outcome& r) {
        const auto f = r.files.find(report_file);
        return r.err + (f != r.files.end() ? f->second : std::string());
    };
    if (clean.status == 0 && omnidir::fake::has_report_line(reports(clean)))
        fault("a report, and status 0", clean);
    if (!log_shared && clean.log && clean.log != s.old_log &&
        !omnidir::fake::ends_at_record_boundary(*clean.log))
        fault("the clean run's log ends inside a record", clean);

    if (fail_how == 0 || fail_how > sizeof k_failures / sizeof k_failures[0] ||
        fail_at >= clean.calls.size())
        return 0;
    const failure& f = k_failures[fail_how - 1];
    if (f.short_write && clean.calls[fail_at].c != omnidir::fake::call::write)
        return 0;
    const outcome o = omnidir::fake::run_session(s, {fail_at, f.error, f.short_write});
    g_failure = {fail_at, omnidir::fake::call_name(clean.calls[fail_at].c), clean.calls[fail_at].h,
                 f.error, f.short_write};
    check_ended(o);
    if (!o.injected)
        fault("the same run up to the call did not make it", o);
    if (f.unnoticed || omnidir::fake::falls_back(clean.calls[fail_at].c)) {
        if (o.status != clean.status || o.out != clean.out || o.err != clean.err ||
            o.files != clean.files)
            fault("an interrupted call, a short write or a failed peek changed the run", o);
        return 0;
    }
    // A failed open is retried for reading only, then for writing only: when a retry connects,
    // the run goes on as if the first attempt had worked.
    const bool recovered = clean.calls[fail_at].c == omnidir::fake::call::open &&
                           o.status == clean.status && o.out == clean.out && o.err == clean.err &&
                           o.files == clean.files;
    if (recovered)
        return 0;
    if ((o.status & 0xFFu) == 0)
        fault("a failure ended with status 0", o);
    const bool report_failed = clean.calls[fail_at].c == omnidir::fake::call::write &&
                               clean.calls[fail_at].h == omnidir::platform::k_stderr;
    if (display && !report_failed && !omnidir::fake::has_report_line(reports(o)))
        fault("a failure without a report", o);
    if (!log_shared) {
        if (const std::string p = omnidir::fake::log_problem(o.log, clean.log, s.old_log);
            !p.empty())
            fault(p.c_str(), o);
    }
    return 0;
}
