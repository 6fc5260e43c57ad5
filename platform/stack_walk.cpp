// The stack walk, with backtrace(3) and dladdr(3).
#include "platform/stack_walk.h"

#include <array>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace omnidir::platform {
namespace {

// The executable's own module: the system names it by the program's first argument, which a
// caller may have set to anything, so its path is taken from the system instead.
std::array<char, 4096> g_executable{};
const void* g_executable_base = nullptr;
bool g_primed = false;

void find_executable() {
    if (g_primed)
        return;
    g_primed = true;
    const ssize_t n = ::readlink("/proc/self/exe", g_executable.data(), g_executable.size() - 1);
    if (n > 0)
        g_executable[static_cast<std::size_t>(n)] = '\0';
    Dl_info info{};
    const auto headers = reinterpret_cast<const void*>(::getauxval(AT_PHDR));
    if (headers != nullptr && ::dladdr(headers, &info) != 0)
        g_executable_base = info.dli_fbase;
}

std::string file_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void prime_stack_walk() {
    find_executable();
    // The first backtrace loads the unwinder; that must not happen inside a fault handler.
    void* pcs[2];
    ::backtrace(pcs, 2);
}

std::size_t walk_stack(stack_frame* out, std::size_t max, std::uintptr_t start_pc) {
    find_executable();
    std::array<void*, k_max_stack_depth + 1> pcs{};
    const int n = ::backtrace(pcs.data(), static_cast<int>(pcs.size()));
    // Frame 0 is walk_stack itself.
    int first = 1;
    if (start_pc != 0) {
        for (int i = 1; i < n; ++i) {
            if (reinterpret_cast<std::uintptr_t>(pcs[static_cast<std::size_t>(i)]) == start_pc) {
                first = i;
                break;
            }
        }
    }
    std::size_t filled = 0;
    for (int i = first; i < n && filled < max; ++i) {
        void* pc = pcs[static_cast<std::size_t>(i)];
        stack_frame& f = out[filled++];
        f = stack_frame{};
        f.pc = reinterpret_cast<std::uintptr_t>(pc);
        Dl_info info{};
        if (::dladdr(pc, &info) == 0)
            continue;
        if (info.dli_fbase != nullptr && info.dli_fbase == g_executable_base &&
            g_executable[0] != '\0')
            f.module_path = g_executable.data();
        else if (info.dli_fname != nullptr)
            f.module_path = info.dli_fname;
        f.module = file_name_of(f.module_path);
    }
    return filled;
}

} // namespace omnidir::platform
