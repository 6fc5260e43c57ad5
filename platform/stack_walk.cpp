// The stack walk, with backtrace(3) and dladdr(3).
#include "platform/stack_walk.h"

#include <dlfcn.h>
#include <execinfo.h>

namespace omnidir::platform {

std::size_t walk_stack(stack_frame* out, std::size_t max) {
    constexpr int k_max_depth = 64;
    void* pcs[k_max_depth];
    int n = ::backtrace(pcs, k_max_depth);
    std::size_t filled = 0;
    // Frame 0 is walk_stack itself.
    for (int i = 1; i < n && filled < max; ++i) {
        stack_frame& f = out[filled++];
        f.pc = reinterpret_cast<std::uintptr_t>(pcs[i]);
        Dl_info info{};
        if (::dladdr(pcs[i], &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0]) {
            f.module_path = info.dli_fname;
            const auto slash = f.module_path.rfind('/');
            f.module = slash == std::string::npos ? f.module_path : f.module_path.substr(slash + 1);
        }
    }
    return filled;
}

} // namespace omnidir::platform
