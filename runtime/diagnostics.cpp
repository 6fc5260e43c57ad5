// Run-time diagnostics.
#include "runtime/diagnostics.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/os.h"
#include "platform/process.h"
#include "runtime/environment.h"
#include "runtime/exception_info.h"
#include "runtime/held_files.h"
#include "runtime/line_feed_table.h"
#include "runtime/memory_reserve.h"
#include "runtime/open_close.h"
#include "runtime/run_lock.h"
#include "runtime/termination.h"
#include "runtime/traceback.h"
#include "runtime/unit_table.h"

namespace omnidir {
namespace {

struct catalog_row {
    std::uint32_t code;
    std::string_view text;
};

constexpr catalog_row k_catalog[] = {
#define OMNIDIR_MESSAGE(name, code, text) {code, text},
#include "runtime/message_catalog.inc"
#undef OMNIDIR_MESSAGE
};

constexpr std::string_view k_not_found = "Message not found\n";
constexpr std::string_view k_line_end = "\r\n";
constexpr std::size_t k_template_limit = 393;
constexpr std::string_view k_prefixes[] = {"forrtl", "forrtl: info", "forrtl: warning",
                                           "forrtl: error", "forrtl: severe"};
constexpr int k_math_category = 15;
constexpr std::uint32_t k_math_exit_status = 3;

// The redirection to FORT0 is made once per run.
bool g_redirect_done = false;
bool g_redirect_in_progress = false;

std::string_view prefix_of(status s) {
    const auto k = static_cast<int>(severity_of(s));
    return k_prefixes[k <= 1 ? k : k + 1];
}

// A report file that is a FIFO waits for its reader, unless the report is a console event's.
platform::reader_wait reader_wait() {
    return handling_console_event() ? platform::reader_wait::no_wait : platform::reader_wait::wait;
}

// A file that takes reports (FORT0's, the diagnostic log) is written only when no other run
// holds it (as its log, say): the report then stays on standard error, and the file is left as
// it was. A file this run holds itself, its own log, takes the report. Standard error, once it is
// FORT0's file, holds that file for the rest of the run.
enum class report_file : std::uint8_t { standard_error, diagnostic_log };

bool may_write_report_file(platform::handle h, report_file role) {
    const platform::kind_result k = platform::kind_of(h);
    if (k.error != 0)
        return false;
    if (k.kind != platform::file_kind::disk)
        return true;
    if (hold_file(h, k.identity) != 0)
        return false;
    if (role == report_file::standard_error)
        note_report_file(k.identity);
    return true;
}

// The diagnostic log is opened for each report and closed after it: a lock it takes goes with
// it, and a file that cannot be opened or is held elsewhere is passed over silently.
void append_to_diagnostic_log(const char* name, const std::string& bytes) {
    const platform::open_result r = platform::open_appending(name, reader_wait());
    if (r.h == platform::k_invalid_handle)
        return;
    if (may_write_report_file(r.h, report_file::diagnostic_log))
        platform::write_all(r.h, bytes.data(), bytes.size());
    platform::close_file(r.h);
}

// The report file FORT0 names replaces standard error at the first report of the run.
void redirect_once() {
    bool& done = g_redirect_done;
    bool& in_progress = g_redirect_in_progress;
    if (done || in_progress)
        return;
    in_progress = true;
    if (const char* name = platform::environment("FORT0"); name != nullptr && name[0] != '\0') {
        platform::open_result r{};
        {
            blocking_call wait; // a FIFO waits for its reader
            r = platform::open_appending(name, reader_wait());
        }
        if (r.h != platform::k_invalid_handle) {
            if (may_write_report_file(r.h, report_file::standard_error))
                platform::move_onto_standard_error(r.h);
            else
                platform::close_file(r.h);
        }
    }
    done = true;
    in_progress = false;
}

void output_report(std::string_view buffer) {
    const std::string bytes = text_mode(buffer);
    // A console event can end the run while the report waits for a file or a reader; standard
    // error gets it first, so that a diagnostic log still waiting for its reader loses nothing
    // the user would have seen.
    blocking_call wait;
    if (!for_check_env_name("FOR_DISABLE_DIAGNOSTIC_DISPLAY"))
        platform::write_all(platform::k_stderr, bytes.data(), bytes.size());
    if (const char* log = platform::environment("FOR_DIAGNOSTIC_LOG_FILE");
        log != nullptr && log[0] != '\0')
        append_to_diagnostic_log(log, bytes);
}

// A dump request ends the run by SIGABRT (the system's core dump, where it keeps one) once the
// units are closed; the parent sees the signal, not an exit status.
[[noreturn]] void end_abnormally() {
    constexpr std::string_view k_abnormal = "\r\nabnormal program termination\r\n";
    platform::write_all(platform::k_stderr, k_abnormal.data(), k_abnormal.size());
    platform::abort_process();
}

bool dump_requested() {
    return for_check_env_name("FOR_ABORT_ON_SEVERE") || for_check_env_name("FOR_DUMP_ON_SEVERE");
}

void append_traceback(std::string& buffer, const exception_info* info) {
    for_stack_trace(buffer, for_check_env_name("FOR_ENABLE_VERBOSE_STACK_TRACE"),
                    for_check_env_name("FOR_FULL_SRC_FILE_SPEC"), info);
}

// The end of a severe report: traceback, output, exit handling, exit with the status.
void severe_ending(std::uint32_t code, std::string& buffer, std::uint32_t exit_status) {
    exception_info* info = exception_information();
    if (for_check_env_name("FOR_GENERATE_DEBUG_EXCEPTION") &&
        code != code_of(status::noncontinuable_exception) && info != nullptr && !info->debugger) {
        // The exception reports only itself: without this line the failure that raised it
        // would go unreported.
        output_report(buffer);
        raise_noncontinuable_exception();
    }
    if (!for_check_env_name("FOR_DISABLE_STACK_TRACE") && info != nullptr)
        append_traceback(buffer, info);
    output_report(buffer);
    if (info != nullptr && info->debugger)
        return;
    for__exit_handler();
    if (debugger_present())
        platform::break_into_debugger();
    if (dump_requested())
        end_abnormally();
    platform::exit_process(severe_exit_status(exit_status));
}

// The line end owed on a unit that writes to standard error goes out before the report.
void pay_line_feed_on_error_stream() {
    for (std::int32_t n : {6, -2, 0, -1}) {
        unit_block* u = find_unit(n);
        if (u == nullptr || !u->opened || u->lf == nullptr || !u->lf->owes_line_feed() ||
            u->h != platform::k_stderr)
            continue;
        const char lf = '\n';
        platform::io_result r = platform::write_all(u->h, &lf, 1);
        u->lf->clear_line_feed();
        if (r.bytes < 0)
            write_system_text(r.error);
        return;
    }
}

} // namespace

void restart_report_redirection() {
    g_redirect_done = false;
    g_redirect_in_progress = false;
    forget_report_file();
}

std::string text_mode(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string_view message_template(status s) {
    const std::uint32_t code = code_of(s);
    for (const catalog_row& row : k_catalog) {
        if (row.code == code)
            return row.text.substr(0, k_template_limit);
    }
    return k_not_found;
}

std::string fill_template(std::string_view tmpl, std::initializer_list<report_arg> args) {
    std::string out;
    const report_arg* next = args.begin();
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        const char c = tmpl[i];
        if (c != '%' || i + 1 >= tmpl.size()) {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        if (tmpl[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        const bool is_long = tmpl[j] == 'l';
        if (is_long)
            ++j;
        if (j >= tmpl.size()) {
            out += tmpl.substr(i);
            break;
        }
        const char conv = tmpl[j];
        if (next == args.end() || (conv != 'd' && conv != 'i' && conv != 's' && conv != 'x')) {
            out += tmpl.substr(i, j - i + 1);
            i = j;
            continue;
        }
        const report_arg& a = *next++;
        if (conv == 's') {
            if (a.is_text)
                out += a.text;
            else
                out += std::to_string(a.number);
        } else {
            std::array<char, 32> num{};
            const long v = a.is_text ? 0 : a.number;
            const int n = conv == 'x' ? std::snprintf(num.data(), num.size(), "%lx",
                                                      static_cast<unsigned long>(v))
                                      : std::snprintf(num.data(), num.size(), "%ld", v);
            out.append(num.data(), static_cast<std::size_t>(std::max(n, 0)));
        }
        i = j;
    }
    return out;
}

std::string format_report_line(status s, std::initializer_list<report_arg> args) {
    std::string_view tmpl = message_template(s);
    std::string text(tmpl);
    if (tmpl != k_not_found)
        text += k_line_end;
    if (args.size() > 0)
        text = fill_template(text, args);
    std::string line(prefix_of(s));
    line += " (";
    line += std::to_string(message_number(s));
    line += "): ";
    line += text;
    return line;
}

void write_system_text(int error) {
    redirect_once();
    std::string line = "forrtl: " + platform::error_text(error);
    const std::string bytes = text_mode(line);
    platform::write_all(platform::k_stderr, bytes.data(), bytes.size());
}

status for__issue_diagnostic(status s, std::initializer_list<report_arg> args) {
    std::string buffer = format_report_line(s, args);
    redirect_once();
    if (severity_of(s) == severity::severe) {
        severe_ending(code_of(s), buffer, code_of(s));
        return s; // a debugger takes it from here
    }
    exception_info* info = exception_information();
    if (info != nullptr && info->code != 0 && info->debugger &&
        !for_check_env_name("FOR_DISABLE_STACK_TRACE"))
        append_traceback(buffer, info);
    output_report(buffer);
    return s;
}

void __FF_puterr(int number, std::string_view text, int category) {
    constexpr int k_categories = 18;
    const int cat = category >= k_categories ? 16 : category;
    const std::string_view cat_text = cat == k_math_category ? ": MATH\r\n- " : "\r\n- ";
    const char letter = cat == k_math_category ? 'M' : 'F';
    std::string buffer = "\r\nrun-time error ";
    buffer += letter;
    buffer += std::to_string(number);
    buffer += cat_text;
    buffer += text;
    buffer += "\r\n";
    redirect_once();
    severe_ending(0xC0000000u | static_cast<std::uint32_t>(number & 0xFFFF), buffer,
                  k_math_exit_status);
    platform::exit_process(k_math_exit_status);
}

status for__io_return(io_action action, status s, unit_block* u) {
    std::string name = "\"Unknown\"";
    std::int32_t number = 0;
    int os_error = 0;
    if (u != nullptr) {
        number = u->number;
        if (u->named)
            name = u->name;
        // A record held pending by the failed statement is abandoned.
        if (u->formatted && u->lf != nullptr && s != status::output_conversion_error) {
            u->lf->pending = false;
            u->lf->pending_owner = nullptr;
        }
        os_error = u->last_os_error;
        const bool end_status = s == status::end_of_file || s == status::end_of_record;
        if (u->status_return() && !end_status) {
            u->last_os_error = 0;
            if (action != io_action::none)
                for__release_lun(*u);
            return s;
        }
        if ((u->statement_flags & flag_bit::no_conversion_report) != 0 &&
            s == status::output_conversion_error) {
            if (action != io_action::none)
                for__release_lun(*u);
            return s;
        }
    }
    pay_line_feed_on_error_stream();
    if (os_error != 0) {
        write_system_text(os_error);
        u->last_os_error = 0;
    }
    if (u != nullptr) {
        switch (action) {
        case io_action::none:
            break;
        case io_action::release:
            for__release_lun(*u);
            break;
        case io_action::discard:
            discard_connection(*u);
            for__release_lun(*u);
            break;
        case io_action::close:
            for__close_proc(*u, false);
            for__release_lun(*u);
            break;
        }
    }
    return for__issue_diagnostic(s, {number, name});
}

} // namespace omnidir
