// Run-time diagnostics: the one exit for failures. Turns a status code and its arguments into the
// report line on standard error, adds the traceback after a severe report and ends the run with
// the status code as exit status. Also the math library's report and the system text line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/status.h"

namespace omnidir {

struct unit_block;

// What for__io_return does to the unit before it reports.
enum class io_action : std::uint8_t { none = 0, release = 1, discard = 2, close = 3 };

// An argument for a template placeholder: %d, %i, %ld and %lx take a number, %s a text.
struct report_arg {
    long number = 0;
    std::string_view text{};
    bool is_text = false;

    report_arg(long n) : number(n) {}
    report_arg(int n) : number(n) {}
    report_arg(std::string_view t) : text(t), is_text(true) {}
    report_arg(const char* t) : text(t), is_text(true) {}
    report_arg(const std::string& t) : text(t), is_text(true) {}
};

// The exit of every input/output routine that failed. Returns the status only when it is not
// severe or when the statement asked for it back; a severe report ends the process.
status for__io_return(io_action action, status s, unit_block* u);

// Reports a status code with its arguments; returns only for a non-severe status.
status for__issue_diagnostic(status s, std::initializer_list<report_arg> args);

// The math library's report ("run-time error M6201: MATH"); always severe, exit status 3.
[[noreturn]] void __FF_puterr(int number, std::string_view text, int category);

// "forrtl: " and the system's own text of an error code, on standard error.
void write_system_text(int error);

// Builds the text of a report line without its ending: "%s (%i): %s". Exposed for the tests.
std::string format_report_line(status s, std::initializer_list<report_arg> args);

// The template of a status from the catalog, or "Message not found\n" when it has none.
std::string_view message_template(status s);

// Fills a printf-style template with typed arguments. Unknown conversions are copied as they are.
std::string fill_template(std::string_view tmpl, std::initializer_list<report_arg> args);

// The next report redirects standard error to FORT0 again, as the first of a run does (for a
// process that runs the dialog more than once).
void restart_report_redirection();

// Bytes for standard error in text mode: every LF becomes CR LF.
std::string text_mode(std::string_view s);

} // namespace omnidir
