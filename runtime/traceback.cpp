// The traceback.
#include "runtime/traceback.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/stack_walk.h"
#include "runtime/exception_info.h"

namespace omnidir {
namespace {

// Turns the current stack, or the stack of a recorded exception, into text at the end of a report
// string. for_stack_trace walks the frames into a fixed array, then writes either a short table
// or, when verbose, the exception's registers followed by one block per frame. Formatted lines
// pass through append_formatted, which cuts each call's text at 511 characters.
constexpr const char* k_unknown = "Unknown";
constexpr std::size_t k_registers_per_line = 4;

void append_formatted(std::string& out, const char* fmt, auto... args) {
    std::array<char, 512> line{};
    int n = std::snprintf(line.data(), line.size(), fmt, args...);
    // snprintf returns the length the whole text would have had, so without the cap a result of
    // 600 would read past the 512-byte array; 511 characters are appended instead. A negative
    // result appends nothing.
    if (n > 0)
        out.append(line.data(), std::min(static_cast<std::size_t>(n), line.size() - 1));
}

void append_register_group(std::string& out, const platform::processor_context& c,
                           platform::register_group group, const char* title) {
    const auto first = std::find_if(c.registers, c.registers + c.count,
                                    [group](const auto& r) { return r.group == group; });
    // A group with no saved registers leaves no title behind.
    if (first == c.registers + c.count)
        return;
    out += title;
    std::size_t on_line = 0;
    for (std::size_t i = 0; i < c.count; ++i) {
        const platform::saved_register& r = c.registers[i];
        if (r.group != group)
            continue;
        // A name of six letters (aarch64's PSTATE) keeps a blank before its value too.
        append_formatted(out, "  %-5s %8.8lX", r.name, static_cast<unsigned long>(r.value));
        // Counts the registers printed, not the index, since other groups may lie between them.
        // Ten registers give lines of 4, 4 and 2; the check after the loop ends the short line,
        // and after exactly eight it adds nothing.
        if (++on_line == k_registers_per_line) {
            out += '\n';
            on_line = 0;
        }
    }
    if (on_line != 0)
        out += '\n';
    out += '\n';
}

// The registers of the exception, as the verbose dump shows them before the frames.
void append_exception_dump(std::string& out, const exception_info& info) {
    out += "\nHex Dump Of Exception Record Context Information:\n\n";
    append_formatted(out, "Exception code:     %8.8lX\n", static_cast<unsigned long>(info.code));
    append_formatted(out, "Exception address:  %8.8lX\n\n", static_cast<unsigned long>(info.pc));
    constexpr struct {
        platform::register_group group;
        const char* title;
    } k_groups[] = {{platform::register_group::control, "Control Registers:\n"},
                    {platform::register_group::integer, "Integer Registers:\n"},
                    {platform::register_group::segment, "Segment Registers:\n"},
                    {platform::register_group::floating, "Floating Point Registers:\n"}};
    for (const auto& g : k_groups)
        append_register_group(out, info.context, g.group, g.title);
}

} // namespace

void for_stack_trace(std::string& buffer, bool verbose, bool full_source_path,
                     const exception_info* info) {
    // A non-null info is not enough: its code is 0 while no exception is being reported.
    const bool exception = info != nullptr && info->code != 0;
    const std::uintptr_t start = exception ? info->pc : 0;
    std::array<platform::stack_frame, platform::k_max_stack_depth> frames;
    const std::size_t n = platform::walk_stack(frames.data(), frames.size(), start);
    // There are no traceback records, so no routine, line or source, with a full path or not.
    (void)full_source_path;
    if (!verbose) {
        append_formatted(buffer, "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n", "Image", "PC",
                         "Routine", "Line", "Source");
        for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(k_traceback_rows); ++i) {
            const auto& f = frames[i];
            // Each width plus two blanks matches the heading: 17 + 2 = 19, 8 + 2 = 10, 10 + 2 =
            // 12. Longer image names are cut at 17 characters, but eight digits is only a minimum
            // for the PC, so a longer address shifts the columns after it.
            append_formatted(buffer, "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n",
                             f.module.empty() ? k_unknown : f.module.c_str(),
                             static_cast<unsigned long>(f.pc), k_unknown, k_unknown, k_unknown);
        }
        return;
    }
    if (exception)
        append_exception_dump(buffer, *info);
    buffer += "Traceback symbolic or hex stack dump follows:\n\n";
    for (std::size_t i = 0; i < n; ++i) {
        const auto& f = frames[i];
        std::string block;
        append_formatted(block, "--------- Frame # %u\n", static_cast<unsigned>(i));
        append_formatted(block, "Image:        %s\n",
                         f.module_path.empty() ? k_unknown : f.module_path.c_str());
        append_formatted(block, "Routine name: %s\nSource file:  %s\nLine number:  %s\n", k_unknown,
                         k_unknown, k_unknown);
        append_formatted(block, "PC:           %8.8lX\n\n", static_cast<unsigned long>(f.pc));
        // The block is built apart so that a frame goes in whole or not at all. The size counts
        // the report text already in the buffer: at 16000 characters, a block of 400 would pass
        // 16384 and ends the dump.
        if (buffer.size() + block.size() > k_report_buffer_size)
            break;
        buffer += block;
    }
}

} // namespace omnidir
