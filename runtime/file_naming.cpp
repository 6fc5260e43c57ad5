// File naming and blank-name substitution.
#include "runtime/file_naming.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/process.h"
#include "runtime/input_records.h"
#include "runtime/open_close.h"
#include "runtime/record_output.h"
#include "runtime/unit_table.h"

namespace omnidir {
namespace {

// Trims file names, recognises special device names and finds a name for a unit that was given
// none. The device lookup compares against a fixed table without regard to case and hands back the
// row's code. For a blank name the next command-line word is tried first; when it is blank or
// there is none, a console prompt repeats until the trimmed answer is not empty or a step fails.
// One word cursor serves all calls, so their order decides which unit gets which word.
struct device_row {
    std::string_view name;
    int code;
    bool per_statement;
};

constexpr std::array<device_row, 17> k_devices = {{
    {"CON", k_device_stdout, true},
    {"USER", k_device_user, false},
    {"PRN", -2, false},
    {"COM1", -4, false},
    {"COM2", -2, false},
    {"COM3", -2, false},
    {"COM4", -2, false},
    {"LPT1", -2, false},
    {"LPT2", -2, false},
    {"LPT3", -2, false},
    {"LPT4", -2, false},
    {"NUL", k_device_nul, false},
    {"AUX", -4, false},
    {"ERR", k_device_stderr, false},
    {"LINE", -4, false},
    {"CONOUT$", k_device_stdout, false},
    {"CONIN$", k_device_stdin, false},
}};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // toupper is undefined for a negative char, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The prompt's record is written as it is: its block has no carriage control.
constexpr std::string_view k_prompt_text =
    "File name missing or blank - please enter file name\r\nUNIT %d? ";

// Words of the command line used so far by blank names; word 0 is the program.
std::size_t g_next_word = 1;

} // namespace

std::string trim_name(std::string_view raw) {
    // The cut comes before the trimming, so leading blanks count towards the limit: 256 blanks
    // followed by a name give an empty string.
    std::string_view s = raw.substr(0, std::min(raw.size(), k_name_limit));
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ')
        ++b;
    std::size_t e = s.size();
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0'))
        --e;
    return std::string(s.substr(b, e - b));
}

special_device for__is_special_device(std::string_view name) {
    special_device none{-1, false, std::string(name)};
    if (name.find('/') != std::string_view::npos)
        return none;
    const std::size_t dot = name.rfind('.');
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    // A lone trailing dot is no extension: ERR. is still the device ERR, while ERR.TXT is not.
    const bool has_extension = dot != std::string_view::npos && dot + 1 < name.size();
    const std::size_t n = base.size();
    // These are the lengths of the names in k_devices; a row of another length would never be
    // found unless its length is added here.
    if (n != 3 && n != 4 && n != 6 && n != 7)
        return none;
    if (has_extension) {
        // With an extension, ERR, USER, LINE, the LPT names and the two console names stop being
        // devices, but NUL.TXT still yields NUL. The length check above guarantees that name[0]
        // exists.
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (first == 'E' || first == 'L' || first == 'U' || equal_ignoring_case(base, "CONOUT$") ||
            equal_ignoring_case(base, "CONIN$"))
            return none;
    }
    for (const device_row& row : k_devices) {
        if (equal_ignoring_case(base, row.name))
            return {row.code, row.per_statement, std::string(base)};
    }
    return none;
}

void restart_blank_name_words() {
    g_next_word = 1;
}

status substitute_blank_name(unit_block& target, std::string& name) {
    const std::int32_t unit = target.number;
    const auto& words = platform::arguments();
    // Only one word is tried per call: if word 1 is blank, this call goes on to the prompt and the
    // next call starts at word 2.
    if (g_next_word < words.size()) {
        name = trim_name(words[g_next_word++]);
        if (!name.empty())
            return status::ok;
    }

    // Units 5 and 6 are held for the prompt's duration, so no statement can use them meanwhile.
    unit_block* held[2] = {nullptr, nullptr};
    const std::int32_t held_units[2] = {6, 5};
    const statement_kind held_kinds[2] = {statement_kind::name_prompt_output, statement_kind::read};
    for (int i = 0; i < 2; ++i) {
        if (held_units[i] == unit)
            continue;
        if (auto s = for__acquire_lun(held_units[i], held[i], nullptr, held_kinds[i]); failed(s)) {
            // If unit 5 cannot be had, unit 6 may already be held and must be given back before
            // returning.
            for (unit_block* h : held)
                if (h != nullptr && h->busy)
                    for__release_lun(*h);
            return s;
        }
    }

    unit_block out;
    unit_block in;
    out.number = unit;
    in.number = unit;
    status s = connect_console_block(out, "CONOUT$", carriage_control::none);
    if (!failed(s))
        s = connect_console_block(in, "CONIN$", carriage_control::undecided);

    std::string text(k_prompt_text);
    // The prompt text must keep its %d, as replace throws when find returns npos.
    text.replace(text.find("%d"), 2, std::to_string(unit));
    while (!failed(s)) {
        if (auto w = start_output_record(out); failed(w)) {
            s = w;
            break;
        }
        if (auto g = grow_record(out, text.size()); failed(g)) {
            s = g;
            break;
        }
        std::copy(text.begin(), text.end(),
                  out.buffer.begin() + static_cast<std::ptrdiff_t>(out.position));
        out.position += text.size();
        out.high_water = out.position;
        if (s = for__put_sf(out); failed(s))
            break;
        if (s = for__get_su(in); failed(s))
            break;
        name = trim_name(
            std::string_view(in.buffer.data() + in.position, in.record_end - in.position));
        if (!name.empty())
            break;
    }
    // The console blocks are local, so their system error is copied to the caller's unit, where
    // for__io_return looks for it; an output error takes precedence.
    if (failed(s))
        target.last_os_error = out.last_os_error != 0 ? out.last_os_error : in.last_os_error;
    for__close_proc(out, false);
    for__close_proc(in, false);
    for (unit_block* h : held)
        if (h != nullptr)
            for__release_lun(*h);
    return s;
}

} // namespace omnidir
