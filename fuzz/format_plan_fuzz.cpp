// A format item list and the transfers of one write statement, from arbitrary bytes, made on
// each entry of the output statement (the list given as its bytes, and the plan made from them
// before; a list of the dialog's also on the statement of its plan made when the program is
// built), each in a run of its own on the fake system. The runs must agree in the status
// of every call, the record state after it (positions, length, count, the record's bytes, the
// line state), the bytes every handle received, the system calls in their order and how the run
// ended.
//
// The first byte chooses the unit (a file, or standard output on a terminal or a pipe) and the
// flags word (the dialog's, with the conversion report, with the status returned); the second a
// system call to fail, mostly none. Then the list's items, one byte choosing each and the next
// ones its operands, up to a 0xFF byte; then the calls, each with up to three items whose values
// come from the bytes, the last one ending the list.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/format_lists.h"
#include "io/format_items.h"
#include "runtime/diagnostics.h"
#include "runtime/line_feed_table.h"
#include "runtime/open_close.h"
#include "runtime/termination.h"
#include "runtime/unit_table.h"
#include "tests/support/fake_system.h"
#include "tests/support/format_paths.h"
#include "tests/support/run_end.h"

namespace {

using namespace omnidir;
using fake::format_path;

constexpr std::uint8_t k_separator = 0xFF;
constexpr std::size_t k_max_items = 32;
constexpr std::size_t k_max_calls = 6;
constexpr std::size_t k_max_call_items = 3;
constexpr std::int32_t k_file_unit = 21;
constexpr std::int32_t k_console_unit = 6;
constexpr const char* k_file_name = "f.txt";

struct reader {
    const std::uint8_t* p;
    std::size_t n;
    bool empty() const { return n == 0; }
    std::uint8_t next() {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= static_cast<std::uint32_t>(next()) << (8 * i);
        return w;
    }
};

template <std::size_t N>
void put(std::vector<std::uint8_t>& out, const item_bytes<N>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The list: a format start, the items the bytes choose, a format end.
std::vector<std::uint8_t> make_list(reader& r) {
    std::vector<std::uint8_t> out;
    put(out, short_item(item_code::format_start));
    for (std::size_t i = 0; i < k_max_items && !r.empty(); ++i) {
        const std::uint8_t b = r.next();
        if (b == k_separator)
            break;
        switch (b % 16) {
        case 0:
        case 1: {
            const std::size_t length = r.next() % 64;
            out.push_back(item_code::literal);
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(length));
            out.push_back(0);
            for (std::size_t k = 0; k < padded4(length); ++k)
                out.push_back(k < length ? static_cast<std::uint8_t>(' ' + r.next() % 95) : 0);
            break;
        }
        case 2:
            put(out, record_break(r.next() % 3));
            break;
        case 3:
            put(out, suppress_advance());
            break;
        case 4:
            put(out, colon());
            break;
        case 5:
            put(out, group_start(r.next() % 4));
            break;
        case 6:
            put(out, group_end());
            break;
        case 7:
        case 8: {
            // Mostly the dialog's own fields, which the fast field renders.
            const std::uint8_t o = r.next();
            const std::uint32_t w = (o & 0x80) != 0 ? 7u + (o & 1) : o % 12u;
            const auto d = static_cast<std::uint8_t>((o & 0x80) != 0 ? 2 : r.next() % 6);
            put(out, fixed(w, d, r.next() % 4));
            break;
        }
        case 9:
            put(out, character(r.next() % 10, r.next() % 3));
            break;
        case 10:
            // Sign modes (0x3A-0x3C) and blank modes (0x3D, 0x3E).
            put(out, short_item(static_cast<std::uint8_t>(0x3A + r.next() % 5)));
            break;
        case 11:
            put(out,
                short_item(item_code::scale_factor, static_cast<std::uint16_t>(r.next() % 5 - 2)));
            break;
        case 12:
            put(out, short_item(static_cast<std::uint8_t>(0x40 + r.next() % 4), r.next()));
            break;
        case 13: {
            // A format start inside the list, or a short-form data item.
            const std::uint8_t o = r.next();
            if (o % 2 == 0) {
                put(out, short_item(item_code::format_start));
            } else {
                out.push_back(static_cast<std::uint8_t>(0x51 + o % 15));
                out.push_back(r.next() % 3);
                out.push_back(r.next() % 10);
                out.push_back(r.next() % 4);
            }
            break;
        }
        case 14: {
            // Codes that fail: no class, an undefined layout, a field with operands computed
            // at run time.
            const std::uint8_t o = r.next() % 4;
            if (o == 0)
                put(out, short_item(0x35));
            else if (o == 1)
                put(out, short_item(item_code::undefined_layout));
            else if (o == 2)
                put(out, short_item(0x00));
            else {
                auto f = fixed(7, 2);
                f[1] = 0x01;
                put(out, f);
            }
            break;
        }
        default:
            put(out, fixed(7, 2));
            break;
        }
    }
    put(out, short_item(item_code::format_end));
    return out;
}

// One call's items: the descriptor's pairs and the argument slots, in step.
struct transfer_call {
    std::vector<std::uint8_t> descriptor;
    std::vector<arg_slot> args;
};

// Values the items point at, the same for both runs.
struct value_pool {
    float reals[k_max_calls * k_max_call_items] = {};
    char text[16] = "abcdefghijklmno";
    std::size_t used = 0;
};

std::vector<transfer_call> make_calls(reader& r, value_pool& pool) {
    std::vector<transfer_call> calls;
    const std::size_t count = 1 + r.next() % k_max_calls;
    for (std::size_t c = 0; c < count; ++c) {
        transfer_call call;
        const std::size_t items = r.next() % (k_max_call_items + 1);
        for (std::size_t i = 0; i < items; ++i) {
            const std::uint8_t kind = r.next() % 8;
            if (kind <= 3) {
                // The dialog's item: a real by value, of any bits.
                call.descriptor.insert(call.descriptor.end(),
                                       {data_type::real4, transfer_mode::by_value});
                call.args.push_back(r.word());
            } else if (kind == 4) {
                float& v = pool.reals[pool.used++];
                const std::uint32_t bits = r.word();
                std::memcpy(&v, &bits, sizeof v);
                call.descriptor.insert(call.descriptor.end(),
                                       {data_type::real4, transfer_mode::by_reference});
                call.args.push_back(address_slot(&v));
            } else if (kind == 5) {
                call.descriptor.insert(call.descriptor.end(),
                                       {data_type::character, transfer_mode::length_address});
                call.args.push_back(r.next() % sizeof pool.text);
                call.args.push_back(address_slot(pool.text));
            } else if (kind == 6) {
                // A type no statement of the system passes.
                call.descriptor.insert(call.descriptor.end(),
                                       {data_type::integer4, transfer_mode::by_value});
                call.args.push_back(r.word());
            } else {
                // Element runs, which no statement of the system passes either.
                call.descriptor.insert(call.descriptor.end(),
                                       {data_type::real4, transfer_mode::elements});
                call.args.push_back(0);
            }
        }
        const bool last = c + 1 == count;
        call.descriptor.push_back(last ? data_type::end_of_list : data_type::more_calls);
        call.descriptor.push_back(0);
        while (call.descriptor.size() % 4 != 0)
            call.descriptor.push_back(0);
        call.args.push_back(0); // room that no item reads
        calls.push_back(std::move(call));
    }
    return calls;
}

struct setting {
    bool file_unit = true;
    fake::source_kind stdout_kind = fake::source_kind::pipe;
    std::uint32_t flags = k_dialog_flags;
    fake::injection failure;
};

setting make_setting(reader& r) {
    setting s;
    const std::uint8_t b = r.next();
    s.file_unit = b % 3 == 0;
    s.stdout_kind = b % 3 == 1 ? fake::source_kind::terminal : fake::source_kind::pipe;
    switch ((b >> 2) % 4) {
    case 1:
        s.flags &= ~flag_bit::no_conversion_report;
        break;
    case 2:
        s.flags |= flag_bit::status_return;
        break;
    default:
        break;
    }
    const std::uint8_t f = r.next();
    if (f < 0xC0) {
        // No failure.
    } else {
        s.failure.at = f % 32;
        s.failure.error = (f & 0x20) != 0 ? ENOSPC : EIO;
        s.failure.short_write = (f & 0x10) != 0;
    }
    return s;
}

// The unit's record and line state, as one line of text.
std::string record_state(std::int32_t unit) {
    const unit_block* u = find_unit(unit);
    if (u == nullptr)
        return "no unit";
    std::string s = "pos " + std::to_string(u->position) + " start " +
                    std::to_string(u->record_start) + " high " + std::to_string(u->high_water) +
                    " end " + std::to_string(u->record_end) + " length " +
                    std::to_string(u->record_length) + " count " + std::to_string(u->record_count) +
                    " busy " + std::to_string(u->busy) + " deferred " +
                    std::to_string(code_of(u->fmt.deferred));
    if (u->lf != nullptr) {
        s += " lf " + std::to_string(u->lf->pending) + std::to_string(u->lf->pending_owner == u) +
             std::to_string(u->lf->line_feed_owed) + std::to_string(u->lf->mid_line);
    }
    if (u->high_water >= u->record_start && u->high_water <= u->buffer.size())
        s.append(" [").append(u->buffer.data() + u->record_start, u->high_water - u->record_start);
    return s;
}

struct result {
    std::vector<std::string> calls; // each call's status and the record state after it
    std::string ending;             // how the run ended
    std::string out;
    std::string err;
    std::string file;
    std::vector<fake::call_record> system_calls;
};

result run(format_path path, const setting& s, const std::vector<std::uint8_t>& list,
           const std::vector<transfer_call>& calls) {
    fake::clear_run_time_variables();
    fake::set_words({"omnidir"});
    restart_report_redirection();
    result r;
    {
        fake::system sys(fake::source_kind::pipe, std::string{}, s.stdout_kind);
        fake::run_time_plan plan;
        control_block cb;
        const std::int32_t unit = s.file_unit ? k_file_unit : k_console_unit;
        try {
            if (s.file_unit) {
                const std::string name = k_file_name;
                const arg_slot values[] = {name.size(), address_slot(name.data()), 4};
                if (auto st =
                        for_open(cb, unit, k_dialog_flags, dialog::k_open_keywords.data(), values);
                    failed(st))
                    r.ending = "open " + std::to_string(code_of(st));
            }
            sys.inject(s.failure);
            for (std::size_t i = 0; i < calls.size(); ++i) {
                cb.word0 = 0;
                const status st =
                    i == 0
                        ? fake::begin_write_on(path, cb, unit, s.flags, calls[i].descriptor.data(),
                                               calls[i].args.data(), list.data(), list.size(), plan)
                        : for_write_seq_fmt_xmit(cb, calls[i].descriptor.data(),
                                                 calls[i].args.data());
                r.calls.push_back(std::to_string(code_of(st)) + " " + record_state(unit));
            }
        } catch (const fake::run_ended& e) {
            r.ending += " ended " + std::to_string(e.status);
        } catch (const fake::runaway&) {
            r.ending += " runaway";
        }
        // The run's end, as a test's clean-up makes it: units given back, the exit handling.
        try {
            fake::end_run_as_at_exit();
        } catch (const fake::run_ended& e) {
            r.ending += " exit " + std::to_string(e.status);
        } catch (const fake::runaway&) {
            r.ending += " exit runaway";
        }
        r.out = sys.out();
        r.err = sys.err();
        if (sys.exists(k_file_name))
            r.file = sys.contents(k_file_name);
        r.system_calls = sys.calls();
    }
    fake::clear_run_time_variables();
    fake::set_words({});
    return r;
}

bool same_calls(const std::vector<fake::call_record>& a, const std::vector<fake::call_record>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].c != b[i].c || a[i].h != b[i].h)
            return false;
    }
    return true;
}

[[noreturn]] void differ(const char* what, const std::string& from_bytes,
                         const std::string& planned) {
    std::fprintf(stderr,
                 "format_plan_fuzz: the entries differ in %s\n--- bytes:\n%s\n--- plan:\n%s\n",
                 what, from_bytes.c_str(), planned.c_str());
    __builtin_trap();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s.append(l).append("\n");
    return s;
}

void same_results(const result& a, const result& b) {
    if (a.calls != b.calls)
        differ("the calls", joined(a.calls), joined(b.calls));
    if (a.ending != b.ending)
        differ("the ending", a.ending, b.ending);
    if (a.out != b.out)
        differ("standard output", a.out, b.out);
    if (a.err != b.err)
        differ("standard error", a.err, b.err);
    if (a.file != b.file)
        differ("the file", a.file, b.file);
    if (!same_calls(a.system_calls, b.system_calls))
        differ("the system calls", std::to_string(a.system_calls.size()),
               std::to_string(b.system_calls.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reader r{data, size};
    const setting s = make_setting(r);
    const std::vector<std::uint8_t> list = make_list(r);
    value_pool pool;
    const std::vector<transfer_call> calls = make_calls(r, pool);

    const result a = run(format_path::bytes, s, list, calls);
    const result b = run(format_path::plan, s, list, calls);
    same_results(a, b);
    // A list of the dialog's is also made on the statement of its plan made when the program is
    // built.
    if (fake::is_compiled_list(list.data(), list.size()))
        same_results(a, run(format_path::compiled, s, list, calls));
    return 0;
}
