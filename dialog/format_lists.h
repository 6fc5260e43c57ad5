// The dialog's format item lists, built at compile time. Each reads item by item as the table
// of lists gives it; the size checks below pin the byte layout.
#pragma once

#include "io/format_items.h"

namespace omnidir::dialog {

inline constexpr auto FMTOPN =
    format_list(literal(" Omnidirectional directivity from beamwidth"), record_break(),
                literal(" Generate output file? "), suppress_advance());
inline constexpr auto FMTFIL = format_list(literal(" Enter file "), suppress_advance());
inline constexpr auto FMTNAM = format_list(character(70));
inline constexpr auto FMTHDR = format_list(
    record_break(), literal(" Omnidirectional directivity from beamwidth"), record_break(),
    record_break(), literal(" Supplement to Corvantis by Halbrecht"), record_break());
inline constexpr auto FMTASK =
    format_list(literal(" Enter beamwidth, pointing (Theta) (0 terminates) "), suppress_advance());
inline constexpr auto FMTECH = format_list(literal(" Omnidirectional beamwidth: "), fixed(8, 2),
                                           literal(" Pointing (Theta): "), fixed(7, 2));
inline constexpr auto FMTRES = format_list(literal(" Omni pattern directivity:    "), fixed(7, 2));
inline constexpr auto FMTANS = format_list(character(1, 20));

// start + literal (4 + 43 + 1 pad) + break + literal (4 + 23 + 1 pad) + suppress + end
static_assert(FMTOPN.size() == 4 + 48 + 4 + 28 + 4 + 4);
static_assert(FMTFIL.size() == 4 + 16 + 4 + 4);
static_assert(FMTNAM.size() == 4 + 12 + 4);
static_assert(FMTHDR.size() == 4 + 4 + 48 + 4 + 4 + 44 + 4 + 4);
static_assert(FMTASK.size() == 4 + 4 + 52 + 4 + 4);
// 28 bytes of text need no padding; 19 take one byte.
static_assert(FMTECH.size() == 4 + 32 + 12 + 24 + 12 + 4);
// The result list: the literal header 1C 00 1E 00, 30 bytes of text and 2 of padding.
static_assert(FMTRES.size() == 4 + 36 + 12 + 4);
static_assert(FMTRES[4] == 0x1C && FMTRES[5] == 0 && FMTRES[6] == 0x1E && FMTRES[7] == 0);
static_assert(FMTRES[40] == 0x21 && FMTRES[43] == 2 && FMTRES[44] == 1 && FMTRES[48] == 7);
static_assert(FMTANS.size() == 4 + 12 + 4);

} // namespace omnidir::dialog
