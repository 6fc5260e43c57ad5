// Format item lists as data: the item codes, their property table, the decoding of an item into
// its step, and constexpr helpers that build a list's bytes at compile time so each item reads
// as what it is. Used by the dialog's lists, the plans and the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/format_state.h"
#include "runtime/status.h"

namespace omnidir {

namespace item_code {
constexpr std::uint8_t literal = 0x1C;
constexpr std::uint8_t character = 0x1D;
constexpr std::uint8_t fixed = 0x21;
constexpr std::uint8_t undefined_layout = 0x34;
constexpr std::uint8_t format_start = 0x36;
constexpr std::uint8_t format_end = 0x37;
constexpr std::uint8_t group_start = 0x38;
constexpr std::uint8_t group_end = 0x39;
constexpr std::uint8_t scale_factor = 0x3F;
constexpr std::uint8_t suppress_advance = 0x45;
constexpr std::uint8_t colon = 0x46;
constexpr std::uint8_t record_break = 0x47;
} // namespace item_code

// Where an item keeps its operands.
enum class operand_layout : std::uint8_t {
    undefined,
    none,
    count,     // bytes 2-3: a 16-bit count (record break, group start, positioning, scale)
    length,    // bytes 2-3: a 16-bit text length (literal)
    long_form, // repeat and width in two extra words, e in byte 2, d in byte 3
    short_form // repeat, width and decimals packed into bytes 1-3
};

struct item_properties {
    operand_layout layout;
    std::uint8_t size; // 4 or 12
    item_class cls;
};

constexpr item_properties properties_of(std::uint8_t code) {
    using L = operand_layout;
    using C = item_class;
    switch (code) {
    case item_code::literal:
        return {L::length, 4, C::literal};
    case item_code::undefined_layout:
        return {L::undefined, 4, C::data};
    case item_code::format_start:
        return {L::none, 4, C::format_start};
    case item_code::format_end:
        return {L::none, 4, C::format_end};
    case item_code::group_start:
        return {L::count, 4, C::group_start};
    case item_code::group_end:
        return {L::none, 4, C::group_end};
    case 0x3A:
    case 0x3B:
    case 0x3C:
        return {L::none, 4, C::sign_mode};
    case 0x3D:
    case 0x3E:
        return {L::none, 4, C::blank_mode};
    case item_code::scale_factor:
        return {L::count, 4, C::scale_factor};
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        return {L::count, 4, C::position};
    case item_code::suppress_advance:
        return {L::none, 4, C::suppress_advance};
    case item_code::colon:
        return {L::none, 4, C::colon};
    case item_code::record_break:
        return {L::count, 4, C::record_break};
    default:
        break;
    }
    if (code >= 0x01 && code <= 0x33)
        return {L::long_form, 12, C::data};
    if (code >= 0x51 && code <= 0x5F)
        return {L::short_form, 4, C::data};
    return {L::none, 4, C::invalid};
}

constexpr std::uint32_t word_at(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint16_t half_at(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::size_t padded4(std::size_t n) {
    return (n + 3) / 4 * 4;
}

// Flag bits 0-3 of byte 1 mark operands computed at run time, which no list of this system uses.
constexpr std::uint8_t k_runtime_operand_flags = 0x0F;

// The item of `list` at `offset`, decoded into its step, and the bytes it takes (a literal its
// header and its padded text) in `size`. A step that cannot be interpreted has the class
// `invalid` and its status in `failure`, its other fields as far as the decoding got.
constexpr plan_step decode_item(const std::uint8_t* list, std::size_t offset, std::size_t& size) {
    const std::uint8_t* at = list + offset;
    plan_step s;
    s.code = at[0];
    const item_properties p = properties_of(s.code);
    size = p.size;
    if (p.layout == operand_layout::undefined) {
        s.failure = status::internal_consistency;
        return s;
    }
    if (p.cls == item_class::invalid) {
        s.failure = status::format_syntax;
        return s;
    }
    std::uint16_t count = 0;
    switch (p.layout) {
    case operand_layout::count:
        count = half_at(at + 2);
        s.repeat = count;
        break;
    case operand_layout::length:
        s.length = half_at(at + 2);
        s.text = static_cast<std::uint32_t>(offset + 4);
        size = 4 + padded4(s.length);
        break;
    case operand_layout::long_form:
        if ((at[1] & k_runtime_operand_flags) != 0) {
            s.failure = status::format_syntax;
            return s;
        }
        s.repeat = static_cast<std::int32_t>(word_at(at + 4));
        s.w = static_cast<std::int32_t>(word_at(at + 8));
        s.d = at[3];
        s.e = at[2];
        break;
    case operand_layout::short_form:
        s.repeat = at[1];
        s.w = at[2];
        s.d = at[3];
        break;
    case operand_layout::none:
    case operand_layout::undefined:
        break;
    }
    s.cls = p.cls;
    // A step taken in passing leaves the repeat count to the stop after it, which sets it.
    if (!is_stop(s.cls))
        s.repeat = 0;
    switch (s.cls) {
    case item_class::group_start:
        s.count = count == 0 ? 1 : count;
        break;
    case item_class::scale_factor:
        s.count = static_cast<std::int16_t>(count);
        break;
    case item_class::sign_mode:
        s.flag = s.code == 0x3B;
        break;
    case item_class::blank_mode:
        s.flag = s.code == 0x3E;
        break;
    default:
        break;
    }
    return s;
}

// Item builders. Each returns the item's bytes; format_list joins them between a format start
// and a format end.
template <std::size_t N>
using item_bytes = std::array<std::uint8_t, N>;

constexpr item_bytes<4> short_item(std::uint8_t code, std::uint16_t operand = 0) {
    return {code, 0, static_cast<std::uint8_t>(operand & 0xFF),
            static_cast<std::uint8_t>(operand >> 8)};
}

constexpr item_bytes<12> long_item(std::uint8_t code, std::uint32_t repeat, std::uint32_t w,
                                   std::uint8_t d, std::uint8_t e = 0) {
    return {code,
            0,
            e,
            d,
            static_cast<std::uint8_t>(repeat),
            static_cast<std::uint8_t>(repeat >> 8),
            static_cast<std::uint8_t>(repeat >> 16),
            static_cast<std::uint8_t>(repeat >> 24),
            static_cast<std::uint8_t>(w),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 24)};
}

// Literal text: the header with the length, the text, zero bytes up to the next multiple of 4.
template <std::size_t N>
constexpr item_bytes<4 + padded4(N - 1)> literal(const char (&text)[N]) {
    item_bytes<4 + padded4(N - 1)> out{};
    out[0] = item_code::literal;
    out[2] = static_cast<std::uint8_t>((N - 1) & 0xFF);
    out[3] = static_cast<std::uint8_t>((N - 1) >> 8);
    for (std::size_t i = 0; i + 1 < N; ++i)
        out[4 + i] = static_cast<std::uint8_t>(text[i]);
    return out;
}

constexpr item_bytes<4> record_break(std::uint16_t count = 1) {
    return short_item(item_code::record_break, count);
}
constexpr item_bytes<4> suppress_advance() {
    return short_item(item_code::suppress_advance);
}
constexpr item_bytes<4> colon() {
    return short_item(item_code::colon);
}
constexpr item_bytes<4> group_start(std::uint16_t count) {
    return short_item(item_code::group_start, count);
}
constexpr item_bytes<4> group_end() {
    return short_item(item_code::group_end);
}
constexpr item_bytes<12> fixed(std::uint32_t w, std::uint8_t d, std::uint32_t repeat = 1) {
    return long_item(item_code::fixed, repeat, w, d);
}
constexpr item_bytes<12> character(std::uint32_t w, std::uint32_t repeat = 1) {
    return long_item(item_code::character, repeat, w, 0);
}

template <std::size_t... N>
constexpr auto format_list(const item_bytes<N>&... items) {
    constexpr std::size_t total = 4 + (N + ... + 0) + 4;
    item_bytes<total> out{};
    std::size_t at = 0;
    auto put = [&](const auto& bytes) {
        for (auto b : bytes)
            out[at++] = b;
    };
    put(short_item(item_code::format_start));
    (put(items), ...);
    put(short_item(item_code::format_end));
    return out;
}

} // namespace omnidir
