// List-directed read statements.
#include "io/input/list_directed.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "numbers/real_token.h"
#include "numbers/text_to_real.h"
#include "runtime/diagnostics.h"
#include "runtime/input_records.h"
#include "runtime/statement.h"
#include "runtime/unit_table.h"

namespace omnidir {
namespace {

// One byte less than the token buffer: a string of exactly this many characters is accepted, and
// one more is a syntax error.
constexpr std::size_t k_quoted_limit = k_token_buffer_size - 1;
// Both patterns are copied into the real item as raw bits by store_bits, with no numeric
// conversion.
constexpr std::uint32_t k_false_bits = 0x00000000;
constexpr std::uint32_t k_true_bits = 0xBF800000;

using free_form::blank;
using free_form::digit;
using free_form::exponent_letter;
bool logical_letter(char c) {
    return c == 'T' || c == 'F' || c == 't' || c == 'f';
}

const char* rec(const unit_block& u) {
    return u.buffer.data();
}

// Takes the next record while a value is sought.
status next_record(unit_block& u) {
    // Callers that get a failure here return it upward, and transfer ends the statement with it.
    if (auto s = for__get_su(u); failed(s))
        return s;
    u.record_count += 1;
    // Marks the record as freshly taken for the item being sought, which makes a comma met before
    // any value a null value (comma_is_null). transfer clears the mark once that item is done.
    u.lis.flags |= token::new_record;
    return status::ok;
}

// Skips blanks and tabs, and whole records when the current one is used up.
status skip_blanks(unit_block& u) {
    // Loops because the record just taken may itself be empty or all blanks. On ok, position is
    // below record_end and stands on a character that is not blank, so callers may read it without
    // a check.
    for (;;) {
        while (u.position < u.record_end && blank(rec(u)[u.position]))
            ++u.position;
        if (u.position < u.record_end)
            return status::ok;
        if (auto s = next_record(u); failed(s))
            return s;
    }
}

// A count, an asterisk and maybe a value: `star` is the asterisk's position. Sets `value_follows`
// when a value begins right after the asterisk; the caller scans it at once.
status repeat_form(unit_block& u, std::size_t star, bool& value_follows) {
    list_read_state& l = u.lis;
    // An asterisk with no count before it.
    if (star == l.token_start)
        return status::list_directed_syntax;
    std::int32_t count = 0;
    if (!free_form::repeat_count(std::string_view(rec(u) + l.token_start, star - l.token_start),
                                 count))
        return status::input_conversion_error;
    // The kind bits are cleared so that the value after the asterisk sets its own.
    l.flags &= ~token::kinds;
    // The current item takes the first repetition; a count of zero or less is a single value.
    l.repeat_count = count > 0 ? count - 1 : 0;
    // For 3*1.5 the count is 3, repeat_count is now 2 and the position lands on the 1.
    u.position = star + 1;
    // Nothing follows the asterisk, so all the repetitions are null. In "2*,5" the comma is taken
    // here, two items stay unchanged and the third gets 5. In "2* ,5" only the blank is taken; the
    // comma is later passed as a separator, and the third item gets 5 again.
    if (u.position >= u.record_end || blank(rec(u)[u.position]) || rec(u)[u.position] == ',') {
        if (u.position < u.record_end)
            ++u.position; // only that one character
        l.flags |= token::null_value;
    } else {
        l.flags |= token::repeat_pending;
        value_follows = true;
    }
    return status::ok;
}

// Takes a number, or the count of a repeat form, at the current position. The token is not copied:
// token_start and token_length point into the record, and store_real converts it from there. The
// separator after the number is left for the search for the next value.
status numeric_token(unit_block& u, bool& value_follows) {
    list_read_state& l = u.lis;
    l.token_in_buffer = false;
    l.token_start = u.position;
    const numeric_scan n =
        scan_numeric(std::string_view(rec(u) + u.position, u.record_end - u.position));
    // With an asterisk found, the scanned length is the distance to it, and token_start still
    // marks the count's first digit for repeat_form.
    if (n.repeat)
        return repeat_form(u, u.position + n.length, value_follows);
    if (!n.well_formed)
        return status::list_directed_syntax;
    l.token_length = n.length;
    l.flags |= token::numeric;
    if (n.point)
        l.flags |= token::decimal_point;
    if (!n.point && !n.exponent)
        l.flags |= token::integer_form;
    u.position += n.length;
    return status::ok;
}

// Only the first letter decides the value, so the token is one character long; the rest of the
// word is passed unchecked up to a separator. For .TRUE. the caller has already stepped over the
// period, so the token is the T.
status logical_token(unit_block& u) {
    list_read_state& l = u.lis;
    l.token_in_buffer = false;
    l.token_start = u.position;
    l.token_length = 1;
    l.flags |= token::logical;
    while (u.position < u.record_end) {
        const char c = rec(u)[u.position];
        if (blank(c) || c == ',' || c == '/' || c == ')')
            break;
        ++u.position;
    }
    return status::ok;
}

// Copies the string into token_buffer, since doubled quotes and record ends mean it need not be
// one stretch of the record. The buffer must already have its full size, which for_read_seq_lis
// sees to before any item is transferred.
status quoted_token(unit_block& u) {
    list_read_state& l = u.lis;
    const char quote = rec(u)[u.position++];
    std::size_t n = 0;
    for (;;) {
        if (u.position >= u.record_end) {
            // The string goes on in the next record; the record end adds nothing.
            if (auto s = next_record(u); failed(s))
                return s;
            continue;
        }
        const char c = rec(u)[u.position++];
        if (c == quote) {
            // A doubled quote stands for one: 'it''s' gives it's. The look ahead stops at the
            // record end, so a quote that is the record's last character closes the string.
            if (u.position < u.record_end && rec(u)[u.position] == quote) {
                ++u.position;
            } else {
                break;
            }
        }
        // Checked before the write, so n stays inside the buffer.
        if (n >= k_quoted_limit)
            return status::list_directed_syntax;
        l.token_buffer[n++] = c;
    }
    l.token_in_buffer = true;
    l.token_start = 0;
    l.token_length = n;
    l.flags |= token::quoted;
    return status::ok;
}

// Is the comma at the current position a null value rather than the separator after a value?
bool comma_is_null(unit_block& u) {
    list_read_state& l = u.lis;
    if ((l.flags & token::new_record) != 0) {
        l.flags &= ~token::new_record;
        return true;
    }
    if ((l.flags & token::comma_seen) != 0)
        return true;
    // A comma taken for an earlier item has left no flag, so the record's text is looked at
    // instead. In ",,5" the first comma is null as the record's first, and the second is null
    // because a comma stands just before it.
    std::size_t i = u.position;
    if (i > 0 && (rec(u)[i - 1] == ',' || rec(u)[i - 1] == '*'))
        return true;
    // The same test across blanks, for input such as ", ,5".
    while (i > 0 && blank(rec(u)[i - 1]))
        --i;
    return i > 0 && i < u.position && rec(u)[i - 1] == ',';
}

// Looks at the character at the current position and takes the token it begins. The value of a
// repeat form is scanned by the same loop: input such as 1*1*1*... nests no deeper.
status scan_value(unit_block& u) {
    list_read_state& l = u.lis;
    for (;;) {
        if (u.position >= u.record_end) {
            if (auto s = skip_blanks(u); failed(s))
                return s;
        }
        const char c = rec(u)[u.position];
        if (blank(c)) {
            if (auto s = skip_blanks(u); failed(s))
                return s;
            continue;
        }
        switch (c) {
        case '/':
            // The slash is not stepped over. Its flag outlives the item: transfer looks at it
            // before clearing flags, so the remaining items of the statement keep their values.
            l.flags |= token::slash;
            return status::ok;
        case ',':
            if (comma_is_null(u)) {
                ++u.position;
                l.flags |= token::null_value;
                return status::ok;
            }
            l.flags |= token::comma_seen;
            l.flags &= ~token::decimal_point;
            ++u.position;
            continue;
        case '\'':
        case '"':
            return quoted_token(u);
        case '(':
            if ((l.flags & token::pair_open) != 0)
                return status::list_directed_syntax;
            // Remembered so that store_real, having stored the real part, goes on to the imaginary
            // part.
            l.flags |= token::pair_open;
            l.flags &= ~token::comma_seen;
            ++u.position;
            continue;
        case ')':
            return status::list_directed_syntax;
        case '\n':
            // Repetitions can be left here only from a repeat form met in this same search, since
            // transfer starts a search with none. The newline then stands where the value would
            // be, and the repetitions are null.
            if (l.repeat_count > 0) {
                l.flags |= token::null_value;
                return status::ok;
            }
            ++u.position;
            continue;
        default:
            break;
        }
        if (logical_letter(c))
            return logical_token(u);
        // A period before T or F belongs to a logical value; any other period is left to the
        // numeric scan, as in .5.
        if (c == '.' && u.position + 1 < u.record_end && logical_letter(rec(u)[u.position + 1])) {
            ++u.position;
            return logical_token(u);
        }
        bool value_follows = false;
        // Goes round again only when a value follows an asterisk directly; otherwise the token is
        // complete or has failed.
        if (auto s = numeric_token(u, value_follows); failed(s) || !value_follows)
            return s;
    }
}

status find_next_value(unit_block& u) {
    if (auto s = skip_blanks(u); failed(s)) {
        u.lis.flags |= token::null_value;
        return s;
    }
    return scan_value(u);
}

void store_bits(const list_item& item, std::uint32_t bits) {
    std::memcpy(item.address, &bits, sizeof bits);
}

// Runs once for each repetition as well, converting the same token again, so the flags and
// token_start must stay as the scan left them.
status store_real(unit_block& u, const list_item& item) {
    list_read_state& l = u.lis;
    // Tested before the type, so a null value leaves any item untouched, whatever its type.
    if ((l.flags & (token::null_value | token::slash)) != 0)
        return status::ok;
    if (item.type != data_type::real4 || item.address == nullptr)
        return status::format_type_mismatch;
    if ((l.flags & token::logical) != 0) {
        const char first = rec(u)[l.token_start];
        store_bits(item, first == 'F' || first == 'f' ? k_false_bits : k_true_bits);
        return status::ok;
    }
    if ((l.flags & token::quoted) != 0) {
        // A real item cannot take a string, whatever it holds.
        return status::input_conversion_error;
    }
    const char* text = rec(u) + l.token_start;
    float value = 0.0f;
    const conversion_status cs = convert_real(std::string_view(text, l.token_length),
                                              (l.flags & token::decimal_point) != 0, value);
    // Stored before the status is looked at, so the item is changed even when the conversion
    // fails.
    store_bits(item, std::bit_cast<std::uint32_t>(value));
    if (cs != conversion_status::ok)
        return status::input_conversion_error;
    if ((l.flags & token::pair_open) != 0) {
        // The outcome comes back through l.st, which transfer sets to ok at the start of its call.
        for__swallow_imaginary_part(u);
        return l.st;
    }
    return status::ok;
}

// The common value: a plain decimal in the current record, after blanks only, for a real item
// at `address`. Takes it as numeric_token and store_real would, to the same token, flags,
// position and bits; false, with nothing changed, for anything else.
bool read_plain_real(unit_block& u, void* address) {
    const char* const r = rec(u);
    std::size_t at = u.position;
    while (at < u.record_end && blank(r[at]))
        ++at;
    // Taking another record is left to the general path, as it would change the unit.
    if (at == u.record_end)
        return false;
    const plain_decimal d = scan_plain_decimal(std::string_view(r + at, u.record_end - at));
    if (d.length == 0)
        return false;
    list_read_state& l = u.lis;
    l.token_in_buffer = false;
    l.token_start = at;
    l.token_length = d.length;
    l.flags |= token::numeric | (d.point ? token::decimal_point : token::integer_form);
    // For " 2.5," the token starts at 1 and is 3 long, so the position becomes 4, on the comma.
    u.position = at + d.length;
    const auto bits = std::bit_cast<std::uint32_t>(d.value);
    std::memcpy(address, &bits, sizeof bits);
    return true;
}

bool read_plain_item(unit_block& u, const list_item& item) {
    // A wrong type or null address is left for store_real to report.
    if (item.type != data_type::real4 || item.address == nullptr)
        return false;
    return read_plain_real(u, item.address);
}

// The next item of the call. The pairs of the dialog's reads, a real by reference and the two
// terminators, are decoded here; any other goes to the full decoder.
status next_item(descriptor_cursor& dc, list_item& item) {
    const std::uint8_t type = dc.pairs[0];
    if (type == data_type::real4 && dc.pairs[1] == transfer_mode::by_reference) {
        item.type = type;
        item.address = reinterpret_cast<void*>(dc.args[0]);
        item.length = sizeof(float);
        // A pair is two descriptor bytes and this one uses one argument slot. The terminators
        // below do not move the cursor, as the caller returns on them at once.
        dc.pairs += 2;
        dc.args += 1;
        return status::ok;
    }
    if (type == data_type::end_of_list || type == data_type::more_calls) {
        item.type = type;
        return status::ok;
    }
    return for__desc_ret_item(dc, item);
}

status end_statement(control_block& cb, unit_block& u, status s) {
    if (failed(s))
        return for__io_return(io_action::release, s, &u);
    return release_statement(cb, u);
}

} // namespace

// Checks the form of ",digits)" with optional sign, fraction and exponent, and drops the value.
// For "(1.5,2.0)" it starts at the comma and leaves the position after the parenthesis. Blanks are
// passed only before the comma, and at least one digit must precede any point.
void for__swallow_imaginary_part(unit_block& u) {
    list_read_state& l = u.lis;
    auto bad = [&] { l.st = status::list_directed_syntax; };
    if (auto s = skip_blanks(u); failed(s)) {
        l.st = s;
        return;
    }
    if (rec(u)[u.position] != ',')
        return bad();
    ++u.position;
    std::size_t i = u.position;
    const std::size_t end = u.record_end;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < end && digit(rec(u)[i]))
            ++i;
        return i > from;
    };
    if (i < end && (rec(u)[i] == '+' || rec(u)[i] == '-'))
        ++i;
    if (!digits())
        return bad();
    if (i < end && rec(u)[i] == '.') {
        ++i;
        // Digits after the point are optional, so "2.)" passes.
        digits();
    }
    if (i < end && exponent_letter(rec(u)[i])) {
        ++i;
        digits();
    }
    if (i >= end || rec(u)[i] != ')')
        return bad();
    u.position = i + 1;
    l.flags &= ~token::pair_open;
}

status for_read_seq_lis(control_block& cb, std::int32_t unit, std::uint32_t flags,
                        const std::uint8_t* descriptor, const arg_slot* args) {
    unit_block* u = nullptr;
    if (auto s = take_unit_for_statement(cb, unit, flags, statement_kind::read, u); failed(s))
        return s;
    if (u->keyed)
        return for__io_return(io_action::release, status::direct_io_to_keyed, u);
    if (!u->formatted)
        return for__io_return(io_action::release, status::formatted_io_to_unformatted, u);
    // Done before the record is taken, so that the new_record mark set by next_record still stands
    // when the first item is sought.
    u->lis.restart();
    if (auto s = next_record(*u); failed(s))
        return for__io_return(io_action::release, s, u);
    try {
        // The buffer stays with the unit, so later statements find it already large enough.
        if (u->lis.token_buffer.size() < k_token_buffer_size)
            u->lis.token_buffer.resize(k_token_buffer_size);
    } catch (const std::bad_alloc&) {
        return for__io_return(io_action::release, status::insufficient_memory, u);
    }
    // The first call's items go through the same entry as those of later calls.
    return for_read_seq_lis_xmit(cb, descriptor, args);
}

namespace {

status transfer(control_block& cb, unit_block& u, const std::uint8_t* descriptor,
                const arg_slot* args) {
    list_read_state& l = u.lis;
    l.st = status::ok;
    // The dialog's calls transfer one real by reference each, and most values are plain: such a
    // call is done here, with what the loop below would do for it.
    if (descriptor[0] == data_type::real4 && descriptor[1] == transfer_mode::by_reference &&
        (descriptor[2] == data_type::end_of_list || descriptor[2] == data_type::more_calls) &&
        args[0] != 0 && (l.flags & token::slash) == 0 && l.repeat_count == 0) [[likely]] {
        // Drops what the previous token left but keeps new_record, which a leading comma still
        // needs.
        l.flags &= token::new_record;
        // A refusal has changed nothing, so the loop below starts again from the first pair.
        if (read_plain_real(u, reinterpret_cast<void*>(args[0]))) [[likely]] {
            l.flags &= ~token::new_record;
            if (descriptor[2] == data_type::more_calls)
                return status::ok;
            return end_statement(cb, u, status::ok);
        }
    }
    descriptor_cursor dc{descriptor, args};
    for (;;) {
        list_item item;
        if (auto s = next_item(dc, item); failed(s))
            return end_statement(cb, u, s);
        if (item.type == data_type::more_calls)
            return status::ok;
        if (item.type == data_type::end_of_list)
            return end_statement(cb, u, status::ok);
        // The remaining pairs are still decoded, since the terminator decides whether the
        // statement ends.
        if ((l.flags & token::slash) != 0)
            continue;
        // The flags are kept, so store_real sees the same token or null. In "2*7,8" the first item
        // leaves one repetition, the second takes 7 again, and the third searches on past the
        // comma to 8.
        if (l.repeat_count > 0) {
            --l.repeat_count;
        } else {
            l.flags &= token::new_record;
            if (read_plain_item(u, item)) {
                l.flags &= ~token::new_record;
                continue;
            }
            if (auto s = find_next_value(u); failed(s))
                return end_statement(cb, u, s);
        }
        if (auto s = store_real(u, item); failed(s))
            return end_statement(cb, u, s);
        l.flags &= ~token::new_record;
    }
}

} // namespace

status for_read_seq_lis_xmit(control_block& cb, const std::uint8_t* descriptor,
                             const arg_slot* args) {
    // Flags, token and repetitions live in the unit's list-read state, so one 3*1 can serve items
    // spread over several calls.
    return continue_statement(cb, [&](unit_block& u) { return transfer(cb, u, descriptor, args); });
}

} // namespace omnidir
