// The dialog's format item lists, item descriptors and open keyword list, built at compile
// time. Each reads item by item as the table of lists gives it; the checks below pin the bytes.
#pragma once

#include <array>
#include <cstdint>

#include "io/format_items.h"
#include "runtime/item_descriptor.h"
#include "runtime/open_close.h"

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

// The items the statements pass, each descriptor ended by its terminator pair.
inline constexpr descriptor_pair real_by_value{data_type::real4, transfer_mode::by_value};
inline constexpr descriptor_pair real_by_reference{data_type::real4, transfer_mode::by_reference};
inline constexpr descriptor_pair text_by_length{data_type::character,
                                                transfer_mode::length_address};
inline constexpr descriptor_pair cell_by_element{data_type::character,
                                                 transfer_mode::length_address_element};

inline constexpr auto k_no_items_end = item_descriptor(list_ends);
inline constexpr auto k_no_items_more = item_descriptor(more_calls_follow);
inline constexpr auto k_real_value_end = item_descriptor(real_by_value, list_ends);
inline constexpr auto k_real_value_more = item_descriptor(real_by_value, more_calls_follow);
inline constexpr auto k_real_ref_end = item_descriptor(real_by_reference, list_ends);
inline constexpr auto k_real_ref_more = item_descriptor(real_by_reference, more_calls_follow);
inline constexpr auto k_text_end = item_descriptor(text_by_length, list_ends);
inline constexpr auto k_cell_more = item_descriptor(cell_by_element, more_calls_follow);

// The log file's open: FILE as length and address, STATUS as a value.
inline constexpr auto k_open_keywords = open_keyword_list(
    open_keyword_entry{text_by_length, open_keyword::file},
    open_keyword_entry{{data_type::integer4, transfer_mode::by_value}, open_keyword::status});

using descriptor_bytes = std::array<std::uint8_t, 4>;
static_assert(k_no_items_end == descriptor_bytes{0x01, 0x00, 0x00, 0x00});
static_assert(k_no_items_more == descriptor_bytes{0x02, 0x00, 0x00, 0x00});
static_assert(k_real_value_end == descriptor_bytes{0x1A, 0x01, 0x01, 0x00});
static_assert(k_real_value_more == descriptor_bytes{0x1A, 0x01, 0x02, 0x00});
static_assert(k_real_ref_end == descriptor_bytes{0x1A, 0x03, 0x01, 0x00});
static_assert(k_real_ref_more == descriptor_bytes{0x1A, 0x03, 0x02, 0x00});
static_assert(k_text_end == descriptor_bytes{0x38, 0x04, 0x01, 0x00});
static_assert(k_cell_more == descriptor_bytes{0x38, 0x06, 0x02, 0x00});
static_assert(k_open_keywords == std::array<std::uint8_t, 12>{0x38, 0x04, 13, 0x00, 0x09, 0x01, 26,
                                                              0x00, 0x01, 0x00, 0x00, 0x00});

} // namespace omnidir::dialog
