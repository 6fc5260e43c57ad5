// The yes/no answer reader.
#include "dialog/nyes.h"

#include <array>

#include "dialog/format_lists.h"
#include "io/format_plan.h"
#include "io/input/character_input.h"
#include "runtime/unit_block.h"

namespace omnidir {
namespace {

constexpr std::int32_t k_console_input = 5;
constexpr std::size_t k_cell_length = 1;

// The answer's cells: static, as the reader is not reentrant.
std::array<char, k_answer_cells> ANS;

} // namespace

std::int32_t classify_answer(std::string_view cells) {
    // An empty or shorter view is fine: substr clips to what is there, and no letter found gives
    // 0.
    for (char c : cells.substr(0, k_answer_cells)) {
        switch (c) {
        case 'y':
        case 'Y':
            return 1;
        case 'n':
        case 'N':
            return -1;
        case 's':
        case 'S':
        case 'd':
        case 'D':
        case 'j':
        case 'J':
            return 1;
        // Other characters are skipped, not rejected, so "maybe" passes m and a, then returns 1 at
        // its y.
        default:
            break;
        }
    }
    return 0;
}

std::int32_t NYES(std::int32_t* /*unused*/) {
    // ANS keeps the previous answer between calls; without the blanks, a cell this read left unset
    // could decide the result.
    ANS.fill(' ');
    control_block cb;
    for_read_seq_fmt(cb, k_console_input, k_dialog_flags, dialog::k_no_items_more.data(), nullptr,
                     plan_of<dialog::FMTANS>);
    // One transfer per cell, all on the cb opened above; k_answer_cells has to agree with the 20
    // in FMTANS.
    for (char& cell : ANS) {
        const arg_slot args[] = {k_cell_length, address_slot(&cell), k_cell_length};
        for_read_seq_fmt_xmit(cb, dialog::k_cell_more.data(), args);
    }
    for_read_seq_fmt_xmit(cb, dialog::k_no_items_end.data(), nullptr);
    return classify_answer(std::string_view(ANS.data(), ANS.size()));
}

} // namespace omnidir
