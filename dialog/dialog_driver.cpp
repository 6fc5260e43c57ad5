// The dialog driver.
#include "dialog/dialog_driver.h"

#include <array>
#include <bit>
#include <cstdint>

#include "dialog/format_lists.h"
#include "dialog/math_error_report.h"
#include "dialog/nyes.h"
#include "io/format_plan.h"
#include "io/input/character_input.h"
#include "io/input/list_directed.h"
#include "io/output/write_statement.h"
#include "numbers/directivity.h"
#include "runtime/open_close.h"
#include "runtime/startup.h"
#include "runtime/termination.h"

namespace omnidir {
namespace {

constexpr std::int32_t k_console_input = 5;
constexpr std::int32_t k_console_output = 6;
constexpr std::int32_t k_log_file = 66;
// The name travels as this length and an address, to the read and then to the open, so FNAME needs
// no terminator. Both calls must give the same length.
constexpr std::size_t k_name_width = 70;
constexpr std::int32_t k_status_unknown = static_cast<std::int32_t>(open_status::unknown);

// The driver's variables, alive for the whole run.
float PI;
float DTR;
std::int32_t IFILE;
std::array<char, k_name_width> FNAME;
// The read stores straight into BEAMW and THETA, and the loop doesn't reset them, so an item left
// out by a slash keeps the previous pair's value.
float BEAMW;
float THETA;
float DIRDB;
std::int32_t NYES_ARGUMENT;

} // namespace

void dialog_driver() {
    // Every run starts from the variables' initial values, also when a process (a test) runs the
    // driver more than once: a slash typed before the first pair leaves them as they are.
    IFILE = 0;
    FNAME.fill('\0');
    BEAMW = 0.0f;
    THETA = 0.0f;
    DIRDB = 0.0f;
    NYES_ARGUMENT = 0;
    for_check_flawed_pentium();
    const std::int32_t no_protection = 0;
    for_set_reentrancy(&no_protection);

    PI = std::bit_cast<float>(0x40490FDBu);
    // The division is done in double from the single-precision PI, then rounded once to float.
    // Dividing in another precision could change the last bit of later estimates.
    DTR = static_cast<float>(static_cast<double>(PI) / 180.0);

    control_block cb;
    for_write_seq_fmt<plan_of<dialog::FMTOPN>>(cb, k_console_output, k_dialog_flags,
                                               dialog::k_no_items_end.data(), nullptr);

    if (NYES(&NYES_ARGUMENT) == 1) {
        IFILE = 1;
        // One control block serves all the statements. From here on word0 is cleared before each
        // new statement, but not before an _xmit call, which continues the statement already
        // begun.
        cb.word0 = 0;
        for_write_seq_fmt<plan_of<dialog::FMTFIL>>(cb, k_console_output, k_dialog_flags,
                                                   dialog::k_no_items_end.data(), nullptr);
        cb.word0 = 0;
        // An argument list in the order length, address. The read must fill FNAME before the open
        // below uses it.
        const arg_slot name_args[] = {k_name_width, address_slot(FNAME.data())};
        for_read_seq_fmt(cb, k_console_input, k_dialog_flags, dialog::k_text_end.data(), name_args,
                         plan_of<dialog::FMTNAM>);
        cb.word0 = 0;
        const arg_slot open_values[] = {k_name_width, address_slot(FNAME.data()),
                                        static_cast<arg_slot>(k_status_unknown)};
        for_open(cb, k_log_file, k_dialog_flags, dialog::k_open_keywords.data(), open_values);
        cb.word0 = 0;
        for_write_seq_fmt<plan_of<dialog::FMTHDR>>(cb, k_log_file, k_dialog_flags,
                                                   dialog::k_no_items_end.data(), nullptr);
    } else {
        IFILE = 0;
    }

    // A pass reads a pair, echoes it to the log if there is one, estimates, and writes the result.
    // Either number being zero ends the loop, so 30 0 stops as 0 0 does. The test multiplies in
    // double, where two tiny floats such as 1e-30 still give a nonzero product.
    for (;;) {
        cb.word0 = 0;
        for_write_seq_fmt<plan_of<dialog::FMTASK>>(cb, k_console_output, k_dialog_flags,
                                                   dialog::k_no_items_end.data(), nullptr);
        cb.word0 = 0;
        const arg_slot beamw_ref[] = {address_slot(&BEAMW)};
        const arg_slot theta_ref[] = {address_slot(&THETA)};
        // One read statement split over two calls: the "more" descriptor keeps the list open after
        // BEAMW and the "end" descriptor of the next call closes it with THETA.
        for_read_seq_lis(cb, k_console_input, k_dialog_flags, dialog::k_real_ref_more.data(),
                         beamw_ref);
        for_read_seq_lis_xmit(cb, dialog::k_real_ref_end.data(), theta_ref);

        // Only an ordered equality stops: a product that is not a number goes on.
        if (static_cast<double>(BEAMW) * static_cast<double>(THETA) == 0.0)
            break;

        // The echo is written before the estimate, so the log already holds the pair if the
        // estimate ends the run.
        if (IFILE == 1) {
            cb.word0 = 0;
            // Writes take the number itself in the slot, where the read above needs the variable's
            // address to store into.
            const arg_slot beamw_value[] = {value_slot(BEAMW)};
            const arg_slot theta_value[] = {value_slot(THETA)};
            for_write_seq_fmt<plan_of<dialog::FMTECH>>(
                cb, k_log_file, k_dialog_flags, dialog::k_real_value_more.data(), beamw_value);
            for_write_seq_fmt_xmit(cb, dialog::k_real_value_end.data(), theta_value);
        }
        DIRDB = estimate_or_end_run(BEAMW, THETA, DTR);
        // Filled only after DIRDB is set, then used for both writes, so the console and the log
        // get the same number.
        const arg_slot result[] = {value_slot(DIRDB)};
        cb.word0 = 0;
        for_write_seq_fmt<plan_of<dialog::FMTRES>>(cb, k_console_output, k_dialog_flags,
                                                   dialog::k_real_value_end.data(), result);
        if (IFILE == 1) {
            cb.word0 = 0;
            for_write_seq_fmt<plan_of<dialog::FMTRES>>(cb, k_log_file, k_dialog_flags,
                                                       dialog::k_real_value_end.data(), result);
        }
    }
    // Reached only through the break above. The function is declared [[noreturn]], so this call
    // must end the process and not come back.
    for_stop_core(nullptr, 0, k_dialog_flags, 0, false);
}

} // namespace omnidir
