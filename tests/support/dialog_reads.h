// The dialog's three read statements on unit 5, made exactly as the dialog makes them (same
// descriptors, flags word and format item lists), for the tests and fuzz targets of the input
// side. Header-only, like the fake system calls they are used with.
#pragma once

#include <array>
#include <cstdint>

#include "dialog/format_lists.h"
#include "io/input/character_input.h"
#include "io/input/list_directed.h"
#include "runtime/unit_block.h"

namespace omnidir::fake {

constexpr std::int32_t k_input_unit = 5;
constexpr std::size_t k_answer_cells = 20;
constexpr std::size_t k_name_width = 70;

// The beamwidth and Theta: one list-directed statement, the begin call with the first item and
// one transfer call with the second. Returns the first status a call gave back.
inline status read_pair(float& beamw, float& theta, std::uint32_t flags = k_dialog_flags) {
    control_block cb;
    const arg_slot first[] = {address_slot(&beamw)};
    const arg_slot second[] = {address_slot(&theta)};
    const status s =
        for_read_seq_lis(cb, k_input_unit, flags, dialog::k_real_ref_more.data(), first);
    const status t = for_read_seq_lis_xmit(cb, dialog::k_real_ref_end.data(), second);
    return failed(s) ? s : t;
}

// The answer to the opening question: a begin call without an item, one call per cell of
// length 1, and the call that ends the list.
inline void read_answer(std::array<char, k_answer_cells>& cells) {
    control_block cb;
    for_read_seq_fmt(cb, k_input_unit, k_dialog_flags, dialog::k_no_items_more.data(), nullptr,
                     dialog::FMTANS.data());
    for (char& cell : cells) {
        constexpr std::size_t k_cell = 1;
        const arg_slot args[] = {k_cell, address_slot(&cell), k_cell};
        for_read_seq_fmt_xmit(cb, dialog::k_cell_more.data(), args);
    }
    for_read_seq_fmt_xmit(cb, dialog::k_no_items_end.data(), nullptr);
}

// The file name: one begin call with one character item and the end of the list, through the
// name's format (one character field of width 70). The item may be of any length.
inline void read_text(char* item, std::size_t length) {
    control_block cb;
    const arg_slot args[] = {length, address_slot(item)};
    for_read_seq_fmt(cb, k_input_unit, k_dialog_flags, dialog::k_text_end.data(), args,
                     dialog::FMTNAM.data());
}

} // namespace omnidir::fake
