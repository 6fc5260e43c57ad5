// For end-to-end tests only, never linked into the program: preloaded (LD_PRELOAD) into the built
// table tool, it makes the drawing library look uninstalled. An open of libcairo.so.2 fails as
// the loader fails for a library that is not there, with the loader's own words; every other
// open goes to the loader.
#include <cstring>
#include <dlfcn.h>

namespace {

constexpr const char* k_hidden = "libcairo.so.2";
thread_local bool g_failed = false;

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void* dlopen(const char* file, int mode) {
    if (file != nullptr && std::strcmp(file, k_hidden) == 0) {
        g_failed = true;
        return nullptr;
    }
    static const auto real = next<void* (*)(const char*, int)>("dlopen");
    return real(file, mode);
}

char* dlerror() {
    static char message[] = "libcairo.so.2: cannot open shared object file: No such file or "
                            "directory";
    if (g_failed) {
        g_failed = false;
        return message;
    }
    static const auto real = next<char* (*)()>("dlerror");
    return real();
}
}
