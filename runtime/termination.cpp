// Termination: the stop and the exit handling.
#include "runtime/termination.h"

#include <cstring>
#include <string_view>

#include "platform/os.h"
#include "runtime/diagnostics.h"
#include "runtime/exception_info.h"
#include "runtime/open_close.h"
#include "runtime/record_output.h"
#include "runtime/run_lock.h"
#include "runtime/statement.h"
#include "runtime/unit_table.h"

namespace omnidir {

bool for__l_exit_hand_decl = false;
bool for__l_exit_termination = false;

namespace {

bool g_stop_entered = false;
constexpr std::string_view k_stop_message = "Stop - Program terminated.";
constexpr std::int32_t k_stop_unit = 6;

[[noreturn]] void internal_failure(int line) {
    for__issue_diagnostic(status::internal_consistency, {"termination.cpp", line});
    platform::exit_process(code_of(status::internal_consistency));
}

// The stop's record, started as an output statement starts one; under console carriage control
// it begins with a blank, its line-control character.
status write_stop_record(unit_block& u, std::string_view message) {
    u.read_ahead = 0;
    if (auto st = start_output_record(u); failed(st))
        return st;
    const bool console = u.cc == carriage_control::console;
    const std::size_t n = message.size() + (console ? 1 : 0);
    if (auto st = grow_record(u, n); failed(st))
        return st;
    char* at = u.buffer.data() + u.position;
    if (console)
        *at++ = ' ';
    std::memcpy(at, message.data(), message.size());
    u.position += n;
    u.high_water = u.position;
    if (auto st = for__put_sf(u); failed(st))
        return st;
    u.record_count += 1;
    return status::ok;
}

} // namespace

int for__exit_handler() {
    keep_run_lock_until_exit();
    for__l_exit_termination = true;
    if (!for__l_exit_hand_decl)
        return 0;
    for__l_exit_hand_decl = false;

    // Every unit in slot order (5, 6, 66 in the dialog): a prompt still pending written by the
    // take's own check, the unit closed, which pays a line feed it owes, and its block freed. A
    // statement still in progress keeps its unit. An internal failure's report names the line.
    for_each_unit(statement_kind::close_at_exit, [](unit_block& u, status st, bool busy) {
        if (busy)
            return; // a statement in progress holds it
        if (failed(st) && st != status::write_error)
            internal_failure(__LINE__);
        if (failed(st)) {
            // The pending prompt could not be written: report it on its unit and go on.
            for__io_return(io_action::none, st, &u);
        }
        const std::int32_t number = u.number;
        if (u.opened) {
            u.closing_at_exit = true;
            if (auto s = for__close_proc(u, true); failed(s)) {
                u.opened = false;
                for__io_return(io_action::none, s, &u);
            }
        }
        for__release_lun(u);
        if (failed(for__deallocate_lub(number)))
            internal_failure(__LINE__);
    });
    release_exception_information();
    return 0;
}

void for_rtl_finish_() {
    for__exit_handler();
}

void for_exit(const std::int32_t* exit_status) {
    for__exit_handler();
    platform::exit_process(exit_status != nullptr ? static_cast<std::uint32_t>(*exit_status) : 0);
}

void for_stop_core(const char* text, std::size_t length, std::uint32_t flags,
                   std::int32_t return_code, bool return_code_given) {
    if (g_stop_entered)
        platform::exit_process(0);
    // The mark lasts while this stop is in progress, however it is left.
    struct stop_mark {
        stop_mark() { g_stop_entered = true; }
        ~stop_mark() { g_stop_entered = false; }
        stop_mark(const stop_mark&) = delete;
        stop_mark& operator=(const stop_mark&) = delete;
    } mark;
    const std::uint32_t exit_status =
        return_code_given ? static_cast<std::uint32_t>(return_code) : 0;
    if (length == 0 && (flags & flag_bit::pending_record_mode) == 0) {
        for__exit_handler();
        platform::exit_process(exit_status);
    }
    std::string_view message = length == 0 ? k_stop_message : std::string_view(text, length);

    control_block cb;
    unit_block* u = nullptr;
    if (!failed(take_unit_for_statement(cb, k_stop_unit, flags, statement_kind::stop, u))) {
        if (auto st = write_stop_record(*u, message); failed(st))
            for__io_return(io_action::release, st, u);
        else
            for__release_lun(*u);
    }
    for__exit_handler();
    platform::exit_process(exit_status);
}

} // namespace omnidir
