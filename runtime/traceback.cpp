// The traceback.
#include "runtime/traceback.h"

#include <array>
#include <cstdio>

#include "platform/stack_walk.h"

namespace omnidir {
namespace {

constexpr std::size_t k_verbose_limit = 16384;

void append_formatted(std::string& out, const char* fmt, auto... args) {
    std::array<char, 512> line{};
    int n = std::snprintf(line.data(), line.size(), fmt, args...);
    if (n > 0)
        out.append(line.data(), std::min(static_cast<std::size_t>(n), line.size() - 1));
}

} // namespace

void for_stack_trace(std::string& buffer, bool verbose, bool full_source_path) {
    std::array<platform::stack_frame, 64> frames;
    const std::size_t n = platform::walk_stack(frames.data(), frames.size());
    const char* unknown = "Unknown";
    (void)full_source_path; // there are no source records to show a path from
    if (!verbose) {
        append_formatted(buffer, "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n", "Image", "PC",
                         "Routine", "Line", "Source");
        for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(k_traceback_rows); ++i) {
            const auto& f = frames[i];
            append_formatted(buffer, "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n",
                             f.module.empty() ? unknown : f.module.c_str(),
                             static_cast<unsigned long>(f.pc), unknown, unknown, unknown);
        }
        return;
    }
    buffer += "Traceback symbolic or hex stack dump follows:\n\n";
    for (std::size_t i = 0; i < n; ++i) {
        const auto& f = frames[i];
        std::string block;
        append_formatted(block, "--------- Frame # %u\n", static_cast<unsigned>(i));
        append_formatted(block, "Image:        %s\n",
                         f.module_path.empty() ? unknown : f.module_path.c_str());
        append_formatted(block, "Routine name: %s\nSource file:  %s\nLine number:  %s\n",
                         unknown, unknown, unknown);
        append_formatted(block, "PC:           %8.8lX\n\n", static_cast<unsigned long>(f.pc));
        if (buffer.size() + block.size() > k_verbose_limit)
            break;
        buffer += block;
    }
}

} // namespace omnidir
